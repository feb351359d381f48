// The callback listener's windows: the request window answers the queued decision, the range
// dialog refuses what the filter cannot use, the filter dialog writes both lists on OK only
// and the running listener takes them at once, and the options page reports when the
// listener must start again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMessageBox>
#include <QTest>

#include <QSignalSpy>
#include "console_fixture.h"
#include "core/addressbook/option_table.h"

#include "core/discovery/callback_messages.h"
#include "core/platform/tcp_socket.h"
#include "core/wire/memory_byte_stream.h"
#include "gui/discovery/callback_filter_dialog.h"
#include "gui/discovery/callback_module.h"
#include "gui/discovery/callback_notify_window.h"
#include "gui/discovery/callback_options_page.h"
#include "gui/discovery/callback_range_dialog.h"
#include "gui/discovery/callback_tray.h"
#include "server_peer.h"
#include "shell_fixture.h"

using qrv::CallbackAnnouncement;
using qrv::CallbackAnswer;
using qrv::CallbackRequest;
using qrv::CallbackRequestQueue;

// Turns the console's callback on, on a free loopback port, which it returns (0 when the
// options could not be written).
std::uint16_t CallbackOnFreePort(qrv::test::Console& console) {
  std::uint16_t port = 0;
  {
    qrv::platform::TcpListener probe;
    probe.Listen("127.0.0.1", 0);
    port = probe.Port();
  }
  qrv::OptionsStore& options = console.core->Options();
  if (!options.WriteOption(qrv::kOptUseCallback, qrv::OptionValue(true)) ||
      !options.WriteOption(qrv::kOptCallbackPort, qrv::OptionValue(int{port})))
    return 0;
  return port;
}

class CallbackWindowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void TheRequestWindowAnswersTheDecision_data() {
    QTest::addColumn<bool>("entryMatched");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("createNew");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("created");
    QTest::newRow("accept, bind to the entry") << true << true << false << 1 << false;
    QTest::newRow("accept as a new entry") << true << true << true << 1 << true;
    QTest::newRow("no entry: always a new one") << false << true << false << 1 << true;
    QTest::newRow("cancel") << true << false << false << 2 << false;
  }
  void TheRequestWindowAnswersTheDecision() {
    QFETCH(bool, entryMatched);
    QFETCH(bool, accept);
    QFETCH(bool, createNew);
    QFETCH(int, answer);
    QFETCH(bool, created);
    qrv::test::ShellFixture shell;
    QVERIFY(shell.started);
    CallbackRequestQueue queue;
    auto request = std::make_shared<CallbackRequest>(
        CallbackAnnouncement{"10.0.0.7", "{S}", {"Server one", "Floor 2"}}, entryMatched);
    QVERIFY(queue.Add(request));
    auto* window = new qrv::gui::TfmCallbackNotify(*shell.guiLanguage, queue, request);
    QCOMPARE(window->Message()->toPlainText(), QStringLiteral("Server one\nFloor 2"));
    QCOMPARE(window->CreateNewConnection()->isEnabled(), entryMatched);
    if (window->CreateNewConnection()->isEnabled())
      window->CreateNewConnection()->setChecked(createNew);
    window->show();
    QTest::mouseClick(accept ? window->AcceptButton() : window->CancelButton(), Qt::LeftButton);
    QVERIFY(!queue.Contains(request));
    const qrv::CallbackDecisionResult result = queue.WaitForAnswer(request);
    QCOMPARE(static_cast<int>(result.answer),
             static_cast<int>(answer == 1 ? CallbackAnswer::kAccepted : CallbackAnswer::kRejected));
    QCOMPARE(result.createNewConnection, created);
  }

  // A server unknown to the address book connects back; the operator accepts it in the
  // request window and confirms the new entry's dialog; the server is then connected. With a
  // tray, the window waits behind the blinking request icon until that is clicked; without
  // one, it shows at once.
  void AnUnknownServerIsAcceptedThroughTheRequestWindow_data() {
    QTest::addColumn<bool>("tray");
    QTest::newRow("through the tray icon") << true;
    QTest::newRow("no tray") << false;
  }
  void AnUnknownServerIsAcceptedThroughTheRequestWindow() {
    QFETCH(bool, tray);
    qrv::test::Console console;
    QVERIFY(console.Open());
    const std::uint16_t port = CallbackOnFreePort(console);
    QVERIFY(port != 0);
    qrv::gui::TdmCallback module(*console.core, *console.guiLanguage, console.window.get(),
                                 "127.0.0.1");
    module.Tray().trayAvailable = [tray] { return tray; };
    QSignalSpy queued(&module, &qrv::gui::TdmCallback::requestQueued);
    QSignalSpy changed(&module, &qrv::gui::TdmCallback::entriesChanged);
    QVERIFY(module.Restart());
    qrv::test::ServerPeer server({"--password", "pw", "--internal-id", "{NEW SERVER}", "--callback",
                                  "127.0.0.1:" + std::to_string(port)});
    QVERIFY(server.Port() != 0);
    QTRY_COMPARE_WITH_TIMEOUT(queued.count(), 1, 30000);
    const auto windows = module.RequestWindows();
    QCOMPARE(windows.size(), std::size_t{1});
    QSystemTrayIcon* icon = module.Tray().RequestIcon();
    QCOMPARE(icon->isVisible(), tray);
    if (tray) {
      QVERIFY(!windows[0]->isVisible());
      QCOMPARE(icon->toolTip(), console.guiLanguage->Text("dm_callback_new_connection"));
      Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    }
    QVERIFY(windows[0]->isVisible());
    QVERIFY(!windows[0]->CreateNewConnection()->isEnabled());
    QString shownCaption;
    module.editNewConnection = [&](const qrv::ConnectionPtr& record) {
      shownCaption = QString::fromStdString(record->Settings()->Caption);
      return true;  // the connection dialog's OK
    };
    QTest::mouseClick(windows[0]->AcceptButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!module.Listener().ConnectedServers().empty(), 30000);
    const auto entry =
        console.core->Book().FindByInternalId(module.Listener().ConnectedServers().front());
    QVERIFY(entry != nullptr);
    QCOMPARE(entry->Settings()->PeerHost, std::string("127.0.0.1"));
    QCOMPARE(shownCaption, QStringLiteral("--"));
    QVERIFY(entry->FUseCallbackConnect);
    QTRY_VERIFY(changed.count() > 0);
    QTRY_VERIFY(!icon->isVisible());  // no request waits any more
    server.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!entry->FUseCallbackConnect, 30000);
  }

  // The request icon blinks while requests wait and goes with the last; the notice of a
  // server accepted without asking goes when clicked, when its balloon is clicked, or when
  // the balloon's time is up. Without a tray neither shows.
  void TheTrayIconsComeAndGo() {
    qrv::gui::CallbackTray tray;
    tray.trayAvailable = [] { return true; };
    tray.balloonMilliseconds = 50;
    QSignalSpy clicked(&tray, &qrv::gui::CallbackTray::requestClicked);
    QSystemTrayIcon* request = tray.RequestIcon();
    tray.RequestQueued(QStringLiteral("New"), QStringLiteral("Server one"));
    tray.RequestQueued(QStringLiteral("New"), QStringLiteral("Server two"));
    QVERIFY(request->isVisible());
    const QIcon first = request->icon();
    QTRY_VERIFY(request->icon().cacheKey() != first.cacheKey());  // it blinks
    Q_EMIT request->activated(QSystemTrayIcon::Context);          // the context menu is not a click
    Q_EMIT request->activated(QSystemTrayIcon::DoubleClick);
    Q_EMIT request->messageClicked();
    QCOMPARE(clicked.count(), 2);
    tray.RequestsEmptied();
    QVERIFY(!request->isVisible());

    QSystemTrayIcon* accepted = tray.AcceptedIcon();
    const auto endings = std::vector<std::function<void()>>{
        [&] { Q_EMIT accepted->activated(QSystemTrayIcon::Trigger); },
        [&] { Q_EMIT accepted->messageClicked(); }, [] {},  // the balloon's time runs out
    };
    for (const auto& end : endings) {
      tray.AcceptedAutomatically(QStringLiteral("Accepted: Server one"), QStringLiteral("IP"));
      QVERIFY(accepted->isVisible());
      QCOMPARE(accepted->toolTip(), QStringLiteral("Accepted: Server one"));
      end();
      QTRY_VERIFY(!accepted->isVisible());
    }

    tray.trayAvailable = [] { return false; };
    tray.RequestQueued(QStringLiteral("New"), QStringLiteral("Server one"));
    tray.AcceptedAutomatically(QStringLiteral("Accepted"), QStringLiteral("IP"));
    QVERIFY(!request->isVisible());
    QVERIFY(!accepted->isVisible());
  }

  // The filter dialog's OK stores the lists; the running listener applies them at once, even
  // when the options dialog around them is then cancelled (its Store never runs).
  void AnEditedFilterReachesTheRunningListenerAtOnce() {
    qrv::test::Console console;
    QVERIFY(console.Open());
    const std::uint16_t port = CallbackOnFreePort(console);
    QVERIFY(port != 0);
    qrv::gui::TdmCallback module(*console.core, *console.guiLanguage, console.window.get(),
                                 "127.0.0.1");
    QVERIFY(module.Restart());
    // Whether the listener admits a server connection from 127.0.0.5 (127.0.0.1 is always
    // admitted): it answers with its version, or closes.
    const auto admitted = [&] {
      qrv::MemoryByteStream request;
      qrv::WriteServerConnectionRequest(request);
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      ::inet_pton(AF_INET, "127.0.0.5", &address.sin_addr);
      bool answered = false;
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        std::uint8_t answer[4];
        answered =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::send(fd, request.Output().data(), request.Output().size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(request.Output().size()) &&
            ::recv(fd, answer, sizeof answer, MSG_WAITALL) == static_cast<ssize_t>(sizeof answer);
      }
      ::close(fd);
      return answered;
    };
    QVERIFY(admitted());

    qrv::gui::CallbackOptionsPage page(*console.guiLanguage, console.core->Options());
    page.filterStored = [&] { module.ApplyStoredFilter(); };
    page.Load(console.core->Options());
    page.editFilter = [&](bool) {  // the filter dialog: 127.0.0.5 on the black list, OK
      return console.core->Options().WriteOption(qrv::kOptCallbackBlackList,
                                                 qrv::OptionValue(std::string("127.0.0.5")));
    };
    page.EditButton()->click();
    QVERIFY(!admitted());
  }

  void TheRangeDialogRefusesWhatTheFilterCannotUse() {
    qrv::test::ShellFixture shell;
    QVERIFY(shell.started);
    qrv::gui::TfmCallbackIPRange dialog(*shell.guiLanguage, QStringLiteral("10.0.0.1;10.0.5.9"));
    QVERIFY(dialog.IpRange()->isChecked());
    QCOMPARE(dialog.RangeBegin()->text(), QStringLiteral("10.0.0.1"));
    dialog.RangeBegin()->setText(QStringLiteral("10.0.9.1"));
    QString warning;
    qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
      warning = box->text();
      box->accept();
    });
    dialog.show();
    dialog.accept();
    QCOMPARE(warning, shell.guiLanguage->Text("fm_callback_ip_range_wrong_range"));
    QVERIFY(dialog.isVisible());
    dialog.FillRangeEnd();
    QCOMPARE(dialog.RangeEnd()->text(), QStringLiteral("10.0.9.255"));
    dialog.accept();
    QCOMPARE(dialog.Entry(), QStringLiteral("10.0.9.1;10.0.9.255"));

    qrv::gui::TfmCallbackIPRange single(*shell.guiLanguage, QStringLiteral("192.168.1.4"));
    QVERIFY(single.SingleIp()->isChecked());
    single.Address()->setText(QStringLiteral("192.168.1"));
    qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
      warning = box->text();
      box->accept();
    });
    single.show();
    single.accept();
    QCOMPARE(warning, shell.guiLanguage->Text("fm_callback_ip_range_wrong_ip"));
  }

  void TheFilterDialogWritesBothListsOnOkOnly() {
    qrv::test::ShellFixture shell;
    QVERIFY(shell.started);
    QVERIFY(shell.options->WriteOption(
        qrv::kOptCallbackBlackList, qrv::OptionValue(std::string("10.0.0.1;10.0.5.9,10.1.1.1"))));
    for (const bool ok : {false, true}) {
      qrv::gui::TfmCallbackPermissions dialog(*shell.guiLanguage, *shell.options, false);
      QCOMPARE(dialog.Tabs()->currentIndex(), 0);
      QCOMPARE(dialog.BlackList()->item(0)->text(), QStringLiteral("10.0.0.1 ... 10.0.5.9"));
      dialog.editEntry = [](const QString&) {
        return std::optional<QString>(QStringLiteral("8.8.8.8"));
      };
      dialog.BlackList()->setCurrentRow(0);
      dialog.DeleteEntry();
      QCOMPARE(dialog.BlackList()->currentRow(), 0);  // the selection stays in place
      dialog.Tabs()->setCurrentIndex(1);
      dialog.AddEntry();
      if (ok) {
        dialog.accept();
      } else {
        dialog.reject();
      }
    }
    QCOMPARE(shell.options->ReadText(qrv::kOptCallbackBlackList), std::string("10.1.1.1"));
    QCOMPARE(shell.options->ReadText(qrv::kOptCallbackWhiteList), std::string("8.8.8.8"));
  }

  void TheOptionsPageReportsWhenTheListenerMustRestart() {
    qrv::test::ShellFixture shell;
    QVERIFY(shell.started);
    qrv::gui::CallbackOptionsPage page(*shell.guiLanguage, *shell.options);
    page.Load(*shell.options);
    QCOMPARE(page.Port()->value(), 5651);
    QVERIFY(page.AllowEveryone()->isChecked());
    QVERIFY2(!page.Store(*shell.options), "nothing changed");
    page.DenyEveryone()->setChecked(true);
    page.Port()->setValue(6100);
    QVERIFY(page.Store(*shell.options));
    QCOMPARE(shell.options->ReadInt(qrv::kOptCallbackPort), 6100);
    QCOMPARE(shell.options->ReadInt(qrv::kOptCallbackPermissionsType), 1);
    // An edited list counts as a change too, and the page shows the list of its type.
    page.editFilter = [&](bool whiteList) {
      return whiteList && shell.options->WriteOption(qrv::kOptCallbackWhiteList,
                                                     qrv::OptionValue(std::string("1.2.3.4")));
    };
    page.EditButton()->click();
    QCOMPARE(page.FilterList()->count(), 1);
    QCOMPARE(page.FilterList()->item(0)->text(), QStringLiteral("1.2.3.4"));
    QVERIFY(page.Store(*shell.options));
  }
};

QTEST_MAIN(CallbackWindowsTest)
#include "callback_windows_test.moc"
