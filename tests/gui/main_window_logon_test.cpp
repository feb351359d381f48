// Logons from the main window against quorvane-server on loopback: the password dialog
// answered by the test, the entry moving to the logged-on group with its thumbnail, log off,
// the keep-alive losing a server that stops answering, and the status check after a failed
// request marking a stopped server offline.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/logon_dialogs.h"
#include "app/status_pictures.h"
#include "console_fixture.h"
#include "server_peer.h"

using qrv::ConnectionPtr;
using qrv::gui::RowKind;

namespace {

constexpr int kPatienceMs = 20000;

QAction* ActionNamed(QWidget& window, const char* name) {
  return window.findChild<QAction*>(QString::fromLatin1(name));
}

// Requests to logged-on servers as the test scripts them: keep-alives and thumbnails are
// counted, and answered, left unanswered or failed by the test's choice.
class ScriptedRequests final : public qrv::gui::IServerRequests {
 public:
  enum class Reply { kAnswer, kSilent, kFail };
  Reply reply = Reply::kAnswer;
  int keepAlives = 0;
  int thumbnails = 0;
  int lastSize = 0;

  bool Available() const override { return true; }
  void SendKeepAlive(const ConnectionPtr&, std::function<void()> onAnswer,
                     std::function<void()> onFailed) override {
    ++keepAlives;
    Finish(std::move(onAnswer), std::move(onFailed));
  }
  void RequestThumbnail(const ConnectionPtr&, int size,
                        std::function<void(const QImage&)> onPicture,
                        std::function<void()> onFailed) override {
    ++thumbnails;
    lastSize = size;
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x60, 0xa0));
    Finish([onPicture, picture] { onPicture(picture); }, std::move(onFailed));
  }

 private:
  void Finish(std::function<void()> onAnswer, std::function<void()> onFailed) {
    // Replies come later, on the main thread, as the command channel delivers them.
    if (reply == Reply::kAnswer) QTimer::singleShot(0, std::move(onAnswer));
    if (reply == Reply::kFail) QTimer::singleShot(0, std::move(onFailed));
  }
};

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
    auto requests = std::make_unique<ScriptedRequests>();
    ScriptedRequests& scripted = *requests;
    qrv::test::Console console(std::move(requests));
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
    window.UpdateAvatars();
    QCOMPARE(scripted.thumbnails, 1);
    QCOMPARE(scripted.lastSize, 95);
    QTRY_VERIFY(window.Model().HasThumbnail(entry->FInternalID));
    const QPixmap shown = window.Model()
                              .index(window.Model().RowOf(*entry), 0)
                              .data(qrv::gui::ConnectionListModel::kPictureRole)
                              .value<QPixmap>();
    QCOMPARE(shown.toImage().pixelColor(shown.width() / 2 * shown.devicePixelRatio(),
                                        shown.height() / 2 * shown.devicePixelRatio()),
             QColor(0x20, 0x60, 0xa0));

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
    auto requests = std::make_unique<ScriptedRequests>();
    ScriptedRequests& scripted = *requests;
    scripted.reply = ScriptedRequests::Reply::kSilent;
    qrv::test::Console console(std::move(requests));
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      auto record = qrv::test::MakeEntry(book, "Silent", "127.0.0.1", server.Port());
      book.AddConnection(record);
    });
    QVERIFY(console.Open());
    auto& window = *console.window;
    const ConnectionPtr entry = window.ListedEntries().at(0);
    QVERIFY(entry->TryLogin(true, -1, false, "pw", false, true));
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupLoggedOn);

    // Three keep-alives go out unanswered; the fourth tick finds the logon lost.
    for (int tick = 1; tick <= 3; ++tick) {
      window.RunKeepAlive();
      QCOMPARE(scripted.keepAlives, tick);
      QCOMPARE(entry->IdleCount, tick);
      QVERIFY(entry->LogedIn);
    }
    window.RunKeepAlive();
    QCOMPARE(scripted.keepAlives, 3);
    QVERIFY(!entry->LogedIn && !entry->Connected);
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupOthers);

    // An answer resets the count: a logon that answers is never lost.
    QVERIFY(entry->TryLogin(true, -1, false, "pw", false, true));
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);
    QCOMPARE(entry->IdleCount, 0);
    scripted.reply = ScriptedRequests::Reply::kAnswer;
    for (int tick = 0; tick < 5; ++tick) {
      window.RunKeepAlive();
      QTRY_COMPARE(entry->IdleCount, 0);
    }
    QVERIFY(entry->LogedIn);
  }

  void FailedRequestChecksAndMarksAStoppedServerOffline() {
    auto server =
        std::make_unique<qrv::test::ServerPeer>(std::vector<std::string>{"--password", "pw"});
    QVERIFY(server->Port() != 0);
    auto requests = std::make_unique<ScriptedRequests>();
    ScriptedRequests& scripted = *requests;
    qrv::test::Console console(std::move(requests));
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      book.AddConnection(qrv::test::MakeEntry(book, "Gone", "127.0.0.1", server->Port()));
    });
    QVERIFY(console.Open());
    auto& window = *console.window;
    const ConnectionPtr entry = window.ListedEntries().at(0);
    QVERIFY(entry->TryLogin(true, -1, false, "pw", false, true));
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);

    server->Stop();
    scripted.reply = ScriptedRequests::Reply::kFail;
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
