// Logons from the main window against quorvane-server on loopback: the password dialog
// answered by the test, the entry moving to the logged-on group with its thumbnail (over the
// command channel), log off, the keep-alive losing a server that takes the requests and never
// answers, and the status check after a failed request marking a stopped server offline.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/logon_dialogs.h"
#include "app/status_pictures.h"
#include "console_fixture.h"
#include "server_peer.h"
#include "silent_peer.h"

using qrv::ConnectionPtr;
using qrv::gui::RowKind;

namespace {

constexpr int kPatienceMs = 20000;

QAction* ActionNamed(QWidget& window, const char* name) {
  return window.findChild<QAction*>(QString::fromLatin1(name));
}

int ListGroupOf(qrv::gui::TfmMain& window, const ConnectionPtr& record) {
  const int row = window.Model().RowOf(*record);
  return row < 0 ? -1 : window.Model().RowAt(row).listGroup;
}

}  // namespace

class MainWindowLogonTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void LogsOnThroughThePasswordDialogAndOff() {
    qrv::test::ServerPeer server({"--password", "s3cret"});
    QVERIFY(server.Port() != 0);
    qrv::test::Console console;
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Build host", "127.0.0.1", server.Port()));
    });
    QVERIFY(console.Open());
    auto& window = *console.window;
    window.show();
    const ConnectionPtr entry = window.ListedEntries().at(0);
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupOthers);

    // The first logon sends no password; the server refuses it and the dialog asks.
    int asked = 0;
    qrv::test::AnswerNextDialog<qrv::gui::TfmPassword>([&](qrv::gui::TfmPassword* dialog) {
      ++asked;
      QVERIFY(!dialog->AutoLogonBox()->isEnabled());
      QTest::keyClicks(dialog->PasswordEdit(), QStringLiteral("s3cret"));
      dialog->SavePasswordBox()->setChecked(true);
      dialog->AutoLogonBox()->setChecked(true);
      dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    window.SelectEntries({entry});
    ActionNamed(window, "actLogon")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);
    QCOMPARE(asked, 1);
    QVERIFY(entry->SavePassword && entry->AutoLogin);
    QCOMPARE(entry->GetPassword(), std::string("s3cret"));
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupLoggedOn);
    // The answer is saved with the address book (auto-logon with its password).
    auto savedWithPassword = [&] {
      qrv::TQRVConnectionManager reread(console.folder.Path() / "connections_3.4.xml");
      (void)reread.LoadConnections();
      const ConnectionPtr saved = reread.ConnectionByCaption("Build host");
      return saved && saved->AutoLogin && saved->GetPassword() == "s3cret";
    };
    QTRY_VERIFY(savedWithPassword());

    // The thumbnail view shows the entry's thumbnail instead of its status picture.
    QCOMPARE(window.Style(), qrv::gui::ListStyle::kThumbnails);
    const QModelIndex cell = window.Model().index(window.Model().RowOf(*entry), 0);
    const QImage statusPicture =
        cell.data(qrv::gui::ConnectionListModel::kPictureRole).value<QPixmap>().toImage();
    window.UpdateAvatars();
    QTRY_VERIFY_WITH_TIMEOUT(window.Model().HasThumbnail(entry->FInternalID), kPatienceMs);
    const QImage thumbnail = window.Model()
                                 .index(window.Model().RowOf(*entry), 0)
                                 .data(qrv::gui::ConnectionListModel::kPictureRole)
                                 .value<QPixmap>()
                                 .toImage();
    QVERIFY(thumbnail != statusPicture);
    QCOMPARE(thumbnail.width(), 95);

    // Log off: back among the others, nothing sent.
    ActionNamed(window, "actLogoff")->trigger();
    QVERIFY(!entry->LogedIn);
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupOthers);
    // With its password saved, Log on now needs no question.
    ActionNamed(window, "actLogon")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);
    QCOMPARE(asked, 1);
  }

  void CancelledPasswordLeavesTheEntryLoggedOff() {
    qrv::test::ServerPeer server({"--password", "s3cret"});
    QVERIFY(server.Port() != 0);
    qrv::test::Console console;
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Kiosk", "127.0.0.1", server.Port()));
    });
    QVERIFY(console.Open());
    auto& window = *console.window;
    const ConnectionPtr entry = window.ListedEntries().at(0);
    bool asked = false;
    qrv::test::AnswerNextDialog<qrv::gui::TfmPassword>([&](qrv::gui::TfmPassword* dialog) {
      asked = true;
      dialog->reject();
    });
    window.StartRemoteControl(qrv::gui::kActionNone, entry);
    QTRY_VERIFY_WITH_TIMEOUT(asked && !entry->FLoggin, kPatienceMs);
    QVERIFY(!entry->LogedIn);
    QVERIFY(entry->Connected);  // the server answered: reachable, locked
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupOthers);
  }

  void KeepAliveLosesAServerThatStopsAnswering() {
    qrv::test::ServerPeer server({"--password", "pw"});
    QVERIFY(server.Port() != 0);
    qrv::test::SilentPeer silent;
    qrv::test::Console console;
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Silent", "127.0.0.1", server.Port()));
    });
    QVERIFY(console.Open());
    auto& window = *console.window;
    window.SetKeepAliveInterval(std::chrono::hours(1));  // the test ticks it itself
    const ConnectionPtr entry = window.ListedEntries().at(0);
    QVERIFY(entry->TryLogin(true, -1, false, "pw", false, true));
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupLoggedOn);

    // An answered keep-alive resets the count.
    window.RunKeepAlive();
    QCOMPARE(entry->IdleCount, 1);
    QTRY_COMPARE_WITH_TIMEOUT(entry->IdleCount, 0, kPatienceMs);

    // From now on the requests reach a peer that takes them and never answers: three
    // keep-alives go out unanswered, and the fourth tick finds the logon lost.
    entry->FPort = silent.Port();
    for (int tick = 1; tick <= 3; ++tick) {
      window.RunKeepAlive();
      QCOMPARE(entry->IdleCount, tick);
      QVERIFY(entry->LogedIn);
    }
    QTRY_COMPARE_WITH_TIMEOUT(silent.Accepted(), std::size_t(3), kPatienceMs);
    window.RunKeepAlive();
    QVERIFY(!entry->LogedIn && !entry->Connected);
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupOthers);
    QCOMPARE(silent.Accepted(), std::size_t(3));  // nothing more was sent
  }

  void FailedRequestChecksAndMarksAStoppedServerOffline() {
    auto server =
        std::make_unique<qrv::test::ServerPeer>(std::vector<std::string>{"--password", "pw"});
    QVERIFY(server->Port() != 0);
    qrv::test::Console console;
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Gone", "127.0.0.1", server->Port()));
    });
    QVERIFY(console.Open());
    auto& window = *console.window;
    const ConnectionPtr entry = window.ListedEntries().at(0);
    QVERIFY(entry->TryLogin(true, -1, false, "pw", false, true));
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);

    window.SetKeepAliveInterval(std::chrono::hours(1));
    server->Stop();
    window.RunKeepAlive();
    // The failed keep-alive is followed by a status check, which finds no server.
    QTRY_VERIFY_WITH_TIMEOUT(!entry->FLoggin && !entry->Connected && !entry->LogedIn, kPatienceMs);
    const int row = window.Model().RowOf(*entry);
    QCOMPARE(window.Model().RowAt(row).listGroup, qrv::kListGroupOthers);
    // Pinged but no server: "not found".
    QVERIFY(entry->FPing);
  }
};

QTEST_MAIN(MainWindowLogonTest)
#include "main_window_logon_test.moc"
