// Logons from the main window against quorvane-server on loopback: the password dialog
// answered by the test, the entry moving to the logged-on group with its thumbnail (over the
// command channel), log off, the Windows-account dialog of a server that asks for an NTLM
// logon, the keep-alive losing a server that takes the requests and never answers, and the
// status check after a failed request marking a stopped server offline.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "console_fixture.h"
#include "core/platform/ntlm_security.h"
#include "gui/app/logon_dialogs.h"
#include "gui/app/status_pictures.h"
#include "server_peer.h"
#include "silent_peer.h"

using qrv::ConnectionPtr;
using qrv::ConnectionSettings;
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

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i)
    items.append(box->itemText(i));
  return items;
}

// Types into an editable list box whatever it offered first.
void Retype(QComboBox* box, const QString& text) {
  box->lineEdit()->clear();
  QTest::keyClicks(box->lineEdit(), text);
}

}  // namespace

class MainWindowLogonTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // The console's own Windows account would come from the NTLM mechanism's user file of the
    // user running the test: none here, so a server asking for an account gets no logon
    // without the dialog. Set before any logon thread reads the environment.
    qrv::platform::UseNtlmUserFile(credentials_.Path() / "no-such-file");
  }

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
    QVERIFY(entry->Settings()->SavePassword && entry->Settings()->AutoLogin);
    QCOMPARE(entry->GetPassword(), std::string("s3cret"));
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupLoggedOn);
    // The answer is saved with the address book (auto-logon with its password).
    auto savedWithPassword = [&] {
      qrv::TQRVConnectionManager reread(console.folder.Path() / "connections_3.4.xml");
      (void)reread.LoadConnections();
      const ConnectionPtr saved = reread.ConnectionByCaption("Build host");
      return saved && saved->Settings()->AutoLogin && saved->GetPassword() == "s3cret";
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
    window.StartRemoteControl(std::nullopt, entry);
    QTRY_VERIFY_WITH_TIMEOUT(asked && !entry->FLoggin, kPatienceMs);
    QVERIFY(!entry->LogedIn);
    QVERIFY(entry->Connected);  // the server answered: reachable, locked
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupOthers);
  }

  // The server asks for a Windows account (logon method 2) and the console has none of its
  // own: the logon ends needing an account and the dialog asks for one. A refused password
  // asks again; the names typed are offered first from then on and kept in the address book.
  void LogsOnWithTheWindowsAccountTypedInTheDialog() {
    if (!qrv::platform::NtlmAvailable())
      QSKIP("GSS-API has no NTLMSSP mechanism: install gss-ntlmssp (scripts/install-deps.sh)");
    qrv::test::Console console;
    const std::filesystem::path users =
        console.folder.Write("server-users", "OFFICE:alice:right secret\n");
    qrv::test::ServerPeer server({"--logon-method", "2", "--ntlm-user-file", users.string()});
    QVERIFY(server.Port() != 0);
    qrv::test::WriteAddressBook(console.folder.Path(), [&](qrv::TQRVConnectionManager& book) {
      ConnectionPtr record = qrv::test::MakeEntry(book, "Office PC", "127.0.0.1", server.Port());
      record->Edit([&](ConnectionSettings& settings) {
        settings.FLoginList = "bob";
        settings.FDomainList = "HOME";
      });
      book.AddConnection(record);
    });
    QVERIFY(console.Open());
    auto& window = *console.window;
    window.show();
    const ConnectionPtr entry = window.ListedEntries().at(0);

    struct Seen {
      QString title;
      QStringList users;
      QStringList domains;
      QString currentUser;
    };
    std::vector<Seen> seen;
    const auto look = [&](qrv::gui::TfmDomainLogon* dialog) {
      seen.push_back({dialog->windowTitle(), Items(dialog->UserBox()), Items(dialog->DomainBox()),
                      dialog->UserBox()->currentText()});
    };
    const auto ok = [](qrv::gui::TfmDomainLogon* dialog) {
      dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    };
    // First the wrong password; the second dialog offers the names just typed and gets the
    // right one.
    qrv::test::AnswerNextDialog<qrv::gui::TfmDomainLogon>([&](qrv::gui::TfmDomainLogon* first) {
      look(first);
      Retype(first->UserBox(), QStringLiteral("alice"));
      Retype(first->DomainBox(), QStringLiteral("OFFICE"));
      QTest::keyClicks(first->PasswordEdit(), QStringLiteral("wrong secret"));
      qrv::test::AnswerNextDialog<qrv::gui::TfmDomainLogon>([&](qrv::gui::TfmDomainLogon* second) {
        look(second);
        QTest::keyClicks(second->PasswordEdit(), QStringLiteral("right secret"));
        ok(second);
      });
      ok(first);
    });
    window.SelectEntries({entry});
    ActionNamed(window, "actLogon")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);
    QCOMPARE(seen.size(), std::size_t(2));
    QCOMPARE(seen[0].title, QStringLiteral("Log on to Office PC"));
    QCOMPARE(seen[0].users, QStringList{QStringLiteral("bob")});
    QCOMPARE(seen[0].domains, QStringList{QStringLiteral("HOME")});
    QCOMPARE(seen[1].users, (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
    QCOMPARE(seen[1].domains, (QStringList{QStringLiteral("OFFICE"), QStringLiteral("HOME")}));
    QCOMPARE(seen[1].currentUser, QStringLiteral("alice"));
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupLoggedOn);
    QCOMPARE(entry->Settings()->FLoginList, std::string("alice,bob"));
    QCOMPARE(entry->Settings()->FDomainList, std::string("OFFICE,HOME"));
    // The lists are saved with the address book; the password is not kept anywhere.
    auto savedLists = [&] {
      qrv::TQRVConnectionManager reread(console.folder.Path() / "connections_3.4.xml");
      (void)reread.LoadConnections();
      const ConnectionPtr saved = reread.ConnectionByCaption("Office PC");
      return saved && saved->Settings()->FLoginList == "alice,bob" &&
             saved->Settings()->FDomainList == "OFFICE,HOME";
    };
    QTRY_VERIFY(savedLists());
    QVERIFY(qrv::testing::ReadFileBytes(console.folder.Path() / "connections_3.4.xml")
                .find("right secret") == std::string::npos);

    // Logged off, the next logon asks again; cancelling leaves the entry reachable and not
    // logged on.
    ActionNamed(window, "actLogoff")->trigger();
    QVERIFY(!entry->LogedIn);
    bool cancelled = false;
    qrv::test::AnswerNextDialog<qrv::gui::TfmDomainLogon>([&](qrv::gui::TfmDomainLogon* dialog) {
      QCOMPARE(dialog->UserBox()->currentText(), QStringLiteral("alice"));
      QCOMPARE(dialog->DomainBox()->currentText(), QStringLiteral("OFFICE"));
      cancelled = true;
      dialog->reject();
    });
    ActionNamed(window, "actLogon")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(cancelled && !entry->FLoggin, kPatienceMs);
    QVERIFY(!entry->LogedIn);
    QVERIFY(entry->Connected);
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupOthers);
    QCOMPARE(entry->Settings()->FLoginList, std::string("alice,bob"));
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
    QVERIFY(entry->TryLogin(
        qrv::LogonRequest().NeedLogon(true).Password("pw").UseCustomPassword(true)));
    QTRY_VERIFY_WITH_TIMEOUT(entry->LogedIn && !entry->FLoggin, kPatienceMs);
    QCOMPARE(ListGroupOf(window, entry), qrv::kListGroupLoggedOn);

    // An answered keep-alive resets the count.
    window.RunKeepAlive();
    QCOMPARE(entry->IdleCount, 1);
    QTRY_COMPARE_WITH_TIMEOUT(entry->IdleCount, 0, kPatienceMs);

    // From now on the requests reach a peer that takes them and never answers: three
    // keep-alives go out unanswered, and the fourth tick finds the logon lost.
    entry->Edit([&](ConnectionSettings& settings) { settings.FPort = silent.Port(); });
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
    QVERIFY(entry->TryLogin(
        qrv::LogonRequest().NeedLogon(true).Password("pw").UseCustomPassword(true)));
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

 private:
  qrv::testing::TempFolder credentials_;
};

QTEST_MAIN(MainWindowLogonTest)
#include "main_window_logon_test.moc"
