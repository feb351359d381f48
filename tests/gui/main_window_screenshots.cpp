// Pictures of the main window in each list style with a 200-entry address book, written into
// the build tree for a person to look at (they are not compared with anything). Not a test:
// `make screenshots` runs it once at the normal scale and once with QT_SCALE_FACTOR=2.
#include <QDir>
#include <QHelpEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "console_fixture.h"
#include "gui/app/connection_dialog.h"
#include "gui/app/group_tree.h"
#include "gui/app/logon_dialogs.h"
#include "gui/discovery/callback_options_page.h"
#include "gui/hint/hint_controller.h"
#include "gui/options/options_dialog.h"
#include "gui/shell/main_window_shell.h"
#include "screenshot_folder.h"
#include "server_peer.h"

class MainWindowScreenshots : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void EachListStyle() {
    // Three entries log on to a real server peer and show its desktop as their thumbnail.
    qrv::test::ServerPeer server({"--password", "demo"});
    QVERIFY(server.Port() != 0);
    qrv::test::Console console;
    std::vector<qrv::ConnectionPtr> entries;
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      const char* groupNames[] = {"Accounting", "Branch office", "Servers", "Workshop"};
      std::vector<std::string> groupIds;
      for (const char* name : groupNames) {
        auto group = qrv::TQRVGroup::Create();
        group->FCaption = name;
        groupIds.push_back(group->FGroupId);
        book.AddGroup(group);
      }
      for (int i = 0; i < 200; ++i) {
        const std::string host =
            "127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        const char* kinds[] = {"PC", "LAPTOP", "SRV", "KIOSK"};
        const std::string caption = std::string(kinds[i % 4]) + "-" + std::to_string(100 + i);
        auto record = qrv::test::MakeEntry(book, caption, host, 5650,
                                           i < 160 ? std::string() : groupIds[i % 4]);
        record->Edit([&](qrv::ConnectionSettings& settings) {
          settings.AutoLogin = i % 3 == 0;
          settings.SavePassword = settings.AutoLogin;
        });
        if (i % 50 == 7) {
          // Live entries: the server peer, with its password saved and auto-logon on.
          record->Edit([&](qrv::ConnectionSettings& settings) {
            settings.PeerHost = "127.0.0.1";
            settings.FPort = server.Port();
            settings.SavePassword = true;
            settings.AutoLogin = true;
          });
          record->SetPassword("demo");
          record->Edit([&](qrv::ConnectionSettings& settings) {
            settings.Caption = "DESKTOP-" + std::to_string(i);
          });
        }
        book.AddConnection(record);
      }
    });
    QVERIFY(console.Open());
    auto& window = *console.window;
    std::vector<qrv::ConnectionPtr> live;
    for (const auto& record : window.ListedEntries())
      if (record->Settings()->FPort == server.Port()) live.push_back(record);
    QCOMPARE(live.size(), std::size_t(4));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(live.begin(), live.end(),
                                         [&](const qrv::ConnectionPtr& record) {
                                           return record->LogedIn &&
                                                  window.Model().HasThumbnail(record->FInternalID);
                                         }),
                             20000);
    // A few entries in each state, as a working day shows them.
    int n = 0;
    for (const auto& record : window.ListedEntries()) {
      if (record->Settings()->FPort == server.Port()) continue;
      switch (n++ % 7) {
        case 0:
          record->Connected = true;
          record->LogedIn = true;
          break;
        case 1:
          record->Connected = true;
          break;
        case 2:
          record->FPing = true;
          break;
        default:
          break;
      }
      if (n == 5) record->FLoggin = true;
    }
    window.Model().RefreshAll();
    // Two entries selected, as a user leaves them.
    const auto listed = window.ListedEntries();
    window.SelectEntries({listed[1], listed[20]});
    window.resize(1100, 720);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString folder = qrv::test::ScreenshotFolder();
    const QString scale = qrv::test::ScreenshotScale();
    const char* names[] = {"thumbnails", "large-icons", "list", "details"};
    for (int style = 0; style < 4; ++style) {
      window.SetListStyle(static_cast<qrv::gui::ListStyle>(style));
      QTest::qWait(50);
      const QString path =
          folder + QStringLiteral("/main-%1-%2.png").arg(QLatin1StringView(names[style]), scale);
      QVERIFY2(window.grab().save(path), qPrintable(path));
    }
    // The dialogs an administrator meets most.
    const qrv::ConnectionPtr entry = live.front();
    qrv::gui::TfmConnectionOptions properties(*console.guiLanguage, entry,
                                              console.core->Book().Connections(), &window);
    properties.show();
    QVERIFY(QTest::qWaitForWindowExposed(&properties));
    QVERIFY(
        properties.grab().save(folder + QStringLiteral("/connection-dialog-%1.png").arg(scale)));
    properties.close();
    qrv::gui::TfmPassword password(*console.guiLanguage, *entry, &window);
    password.show();
    QVERIFY(QTest::qWaitForWindowExposed(&password));
    QVERIFY(password.grab().save(folder + QStringLiteral("/password-dialog-%1.png").arg(scale)));
    password.close();

    // The options dialog with the callback page the console adds.
    const auto saveOptions = [&](const QString& name) {
      qrv::gui::TfmOptions options(*console.guiLanguage, console.core->Options(), &window);
      options.AddPage(
          new qrv::gui::CallbackOptionsPage(*console.guiLanguage, console.core->Options()));
      options.show();
      QVERIFY(QTest::qWaitForWindowExposed(&options));
      QVERIFY(options.grab().save(folder + QStringLiteral("/%1-%2.png").arg(name, scale)));
      options.close();
    };
    saveOptions(QStringLiteral("options-dialog"));

    // The hint window of a logged-on entry where it opens, beside its row: drawn into the
    // main window's picture at its place.
    window.SetListStyle(qrv::gui::ListStyle::kThumbnails);
    console.core->Options().WriteOption(qrv::kOptHintWindowShowInterval, qrv::OptionValue(0));
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    QAbstractItemView* view = window.CurrentView();
    const QRect row = view->visualRect(window.Model().index(window.Model().RowOf(*entry), 0));
    QHelpEvent help(QEvent::ToolTip, row.center(), view->viewport()->mapToGlobal(row.center()));
    QCoreApplication::sendEvent(view->viewport(), &help);
    auto& hints = window.Shell()->Hints();
    (void)QTest::qWaitFor(
        [&] { return !hints.Windows().empty() && hints.Windows().front()->isVisible(); });
    if (!hints.Windows().empty()) {
      QWidget* hint = hints.Windows().front();
      QTest::qWait(300);
      QPixmap shot = window.grab();
      QPainter painter(&shot);
      painter.drawPixmap(hint->pos() - window.geometry().topLeft(), hint->grab());
      painter.end();
      QVERIFY(shot.save(folder + QStringLiteral("/main-hint-%1.png").arg(scale)));
      hints.CloseAll();
    }

    // The main window and the options dialog in German.
    QVERIFY(console.guiLanguage->Switch("German"));
    QTest::qWait(50);
    QVERIFY(window.grab().save(folder + QStringLiteral("/main-german-%1.png").arg(scale)));
    saveOptions(QStringLiteral("options-dialog-german"));
    QVERIFY(console.guiLanguage->Switch("English"));
    for (auto& record : window.ListedEntries())
      record->FLoggin = false;
  }
};

QTEST_MAIN(MainWindowScreenshots)
#include "main_window_screenshots.moc"
