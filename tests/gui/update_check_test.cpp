// The update check against a small HTTP server of the test's own on 127.0.0.1: an old
// version, a new one, a server that cannot be reached, and answers that are no version text.
#include <QAbstractButton>
#include <QHostAddress>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "console_fixture.h"
#include "gui/shell/update_check.h"
#include "gui/shell/update_prompt.h"
#include "shell_fixture.h"

using qrv::gui::UpdateOutcome;
using qrv::gui::UpdateResult;

Q_DECLARE_METATYPE(qrv::gui::UpdateResult)

namespace {

// Answers every GET with the same body.
class VersionServer : public QObject {
 public:
  // The port is 0, so the system picks a free one and Address reads it back. If listening fails,
  // qFatal ends the whole test run rather than letting the checks fail later.
  explicit VersionServer(QByteArray body) : body_(std::move(body)) {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
    if (!server_.listen(QHostAddress::LocalHost, 0)) qFatal("cannot listen on 127.0.0.1");
  }
  QUrl Address() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/qrvversion.txt").arg(server_.serverPort()));
  }
  // Counts the requests whose headers arrived complete and were answered; Outcomes expects 1 and
  // AutomaticCheck expects 0.
  int requests = 0;

 private:
  void Accept() {
    // One newConnection signal can stand for several queued connections, so the loop takes each of
    // them until none is left.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      // Each socket gets its own buffer, shared with its lambda, so the buffer outlives each
      // single readyRead call.
      auto received = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
        received->append(socket->readAll());
        // The answer waits for the blank line that ends the headers, so headers split over several
        // reads are collected first. Any request body is ignored.
        if (!received->contains("\r\n\r\n")) return;
        ++requests;
        // Content-Length comes from the body's size, for example 65536 for the "far too long" row,
        // so the client reads the whole body before the connection closes.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
            "Content-Length: " +
            QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
        // Qt writes the pending answer out before it closes the connection.
        socket->disconnectFromHost();
      });
      // The socket is the context of both connections, so its lambdas go away with it when
      // deleteLater frees it after the disconnect.
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  QTcpServer server_;
  QByteArray body_;
};

// A port on 127.0.0.1 where nothing listens.
QUrl UnreachableAddress() {
  // Listening on port 0 yields a free port. Closing the probe then leaves that port with no
  // listener, so a connection to it is refused.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("http://127.0.0.1:%1/qrvversion.txt").arg(port));
}

// Runs one check with a fresh checker and waits up to 20 seconds for Finished. On a timeout it
// returns a default UpdateResult; otherwise it returns the first argument of the first emission.
UpdateResult CheckOnce(const QUrl& address) {
  qrv::gui::UpdateChecker checker;
  QSignalSpy finished(&checker, &qrv::gui::UpdateChecker::Finished);
  checker.Check(address);
  if (!finished.wait(20000)) return {};
  return finished.at(0).at(0).value<UpdateResult>();
}

// A fixed date keeps the stored dates comparable. AutomaticCheck sets the last check 40 days
// before it.
const qrv::OptionDate kToday{std::chrono::year(2026), std::chrono::month(12), std::chrono::day(12)};

}  // namespace

class UpdateCheckTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Registers the type at run time as well, so the spies can store UpdateResult arguments.
  void initTestCase() { qRegisterMetaType<UpdateResult>(); }

  // Only the first line gives the version. A third line is optional, as the "two lines" row shows,
  // but a single line, a version that is not a number, or a negative second line makes the text
  // invalid.
  void ParsesVersionText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("version");
    QTest::newRow("three lines") << QByteArray("4125\r\n2048000\r\nhttps://a.test/x.exe\r\n")
                                 << true << 4125;
    QTest::newRow("no final break") << QByteArray("4000\n10\nhttps://a.test/x") << true << 4000;
    QTest::newRow("two lines") << QByteArray("4125\n100\n") << true << 4125;
    QTest::newRow("one line") << QByteArray("4125") << false << 0;
    QTest::newRow("version not a number") << QByteArray("new\n100\nx\n") << false << 0;
    QTest::newRow("negative size") << QByteArray("4125\n-5\nx\n") << false << 0;
    QTest::newRow("html page") << QByteArray("<html>\n<body>\n</body>\n") << false << 0;
  }
  void ParsesVersionText() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, version);
    const auto parsed = qrv::gui::ParseVersionText(text);
    QCOMPARE(parsed.has_value(), valid);
    if (parsed) QCOMPARE(parsed->version, version);
  }

  void DueAndOpenable() {
    // With first argument 0 no day count is ever due. With 1 a check is due after 1 day, with 2
    // from 7 days on (6 is not), and with 3 from 31 days on (30 is not).
    QVERIFY(!qrv::gui::UpdateCheckDue(0, 1000));
    QVERIFY(!qrv::gui::UpdateCheckDue(1, 0));
    QVERIFY(qrv::gui::UpdateCheckDue(1, 1));
    QVERIFY(!qrv::gui::UpdateCheckDue(2, 6));
    QVERIFY(qrv::gui::UpdateCheckDue(2, 7));
    QVERIFY(!qrv::gui::UpdateCheckDue(3, 30));
    QVERIFY(qrv::gui::UpdateCheckDue(3, 31));
    // Only an https address with a host may be opened. Plain http, file, and https without a host
    // are all refused.
    QVERIFY(qrv::gui::MayOpenDownloadAddress(QStringLiteral("https://a.test/setup.exe")));
    QVERIFY(!qrv::gui::MayOpenDownloadAddress(QStringLiteral("http://a.test/setup.exe")));
    QVERIFY(!qrv::gui::MayOpenDownloadAddress(QStringLiteral("file:///bin/sh")));
    QVERIFY(!qrv::gui::MayOpenDownloadAddress(QStringLiteral("https:///nohost")));
  }

  void Outcomes_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    // In these rows 4120 counts as no new version and 4121 already as new, so the check compares
    // against 4120.
    QTest::newRow("this version") << QByteArray("4120\n100\nhttps://a.test/x\n")
                                  << int(UpdateOutcome::kNoNewVersion);
    QTest::newRow("older") << QByteArray("3000\n100\nhttps://a.test/x\n")
                           << int(UpdateOutcome::kNoNewVersion);
    QTest::newRow("newer") << QByteArray("4121\n100\nhttps://a.test/x\n")
                           << int(UpdateOutcome::kNewVersion);
    QTest::newRow("not a version text") << QByteArray("hello") << int(UpdateOutcome::kFailed);
    // 64 KiB of digits is a valid HTTP answer but is still rejected.
    QTest::newRow("far too long") << QByteArray(64 * 1024, '7') << int(UpdateOutcome::kFailed);
  }
  void Outcomes() {
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    VersionServer server(body);
    QCOMPARE(int(CheckOnce(server.Address()).outcome), outcome);
    // Each check makes exactly one request.
    QCOMPARE(server.requests, 1);
  }

  void UnreachableFails() {
    QCOMPARE(int(CheckOnce(UnreachableAddress()).outcome), int(UpdateOutcome::kFailed));
  }

  void OnlyHttpAddressesAreFetched() {
    // A file address and an empty address both fail without touching any server.
    QCOMPARE(int(CheckOnce(QUrl(QStringLiteral("file:///etc/hostname"))).outcome),
             int(UpdateOutcome::kFailed));
    QCOMPARE(int(CheckOnce(QUrl()).outcome), int(UpdateOutcome::kFailed));
  }

  // The command: a new version with an https address is offered and opened on "yes".
  void NewVersionOffersHttpsDownload() {
    qrv::test::ShellFixture shell;
    VersionServer server("4200\n3072000\nhttps://downloads.test/setup.exe\n");
    shell.options->WriteOption(qrv::kOptUpdateAddress,
                               qrv::OptionValue(server.Address().toString().toStdString()));
    QList<QUrl> opened;
    // The last argument replaces opening the address. The test records the URLs it would open.
    qrv::gui::UpdatePrompt prompt(*shell.guiLanguage, *shell.options, nullptr,
                                  [&](const QUrl& url) { opened.append(url); });
    QSignalSpy done(&prompt, &qrv::gui::UpdatePrompt::Done);
    QString text;
    // The next QMessageBox is modal, so the answer has to be set up before CheckNow shows it.
    // Clicking Yes is what leads to the opener being called.
    qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      box->button(QMessageBox::Yes)->click();
    });
    prompt.CheckNow(kToday);
    QVERIFY(done.wait(20000));
    QCOMPARE(text, shell.guiLanguage->Format("update_new_version_avalible", 3000));
    QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("https://downloads.test/setup.exe"))}));
    // A completed check stores the day it ran.
    QCOMPARE(shell.options->ReadDate(qrv::kOptUpdateLast), kToday);
  }

  // A new version whose address is plain http is told about, never opened.
  void NewVersionOverHttpIsNotOpened() {
    qrv::test::ShellFixture shell;
    VersionServer server("4200\n1024\nhttp://downloads.test/setup.exe\n");
    shell.options->WriteOption(qrv::kOptUpdateAddress,
                               qrv::OptionValue(server.Address().toString().toStdString()));
    QList<QUrl> opened;
    qrv::gui::UpdatePrompt prompt(*shell.guiLanguage, *shell.options, nullptr,
                                  [&](const QUrl& url) { opened.append(url); });
    QSignalSpy done(&prompt, &qrv::gui::UpdatePrompt::Done);
    QString text;
    qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      // For an http download address the box offers no Yes button, so the address cannot be opened
      // from it.
      QVERIFY(box->button(QMessageBox::Yes) == nullptr);
      box->accept();
    });
    prompt.CheckNow(kToday);
    QVERIFY(done.wait(20000));
    QVERIFY(text.contains(QStringLiteral("http://downloads.test/setup.exe")));
    QVERIFY(opened.isEmpty());
  }

  // An old version says so; an unreachable server says nothing at all.
  void OldVersionAndUnreachableServer() {
    qrv::test::ShellFixture shell;
    VersionServer server("4120\n1024\nhttps://downloads.test/setup.exe\n");
    shell.options->WriteOption(qrv::kOptUpdateAddress,
                               qrv::OptionValue(server.Address().toString().toStdString()));
    qrv::gui::UpdatePrompt prompt(*shell.guiLanguage, *shell.options, nullptr,
                                  [](const QUrl&) { QFAIL("nothing to open"); });
    QSignalSpy done(&prompt, &qrv::gui::UpdatePrompt::Done);
    QString text;
    qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      box->accept();
    });
    prompt.CheckNow(kToday);
    QVERIFY(done.wait(20000));
    QCOMPARE(text, shell.guiLanguage->Text("update_no_new_version"));

    // The same prompt is checked a second time, now against a port where nothing listens.
    shell.options->WriteOption(qrv::kOptUpdateAddress,
                               qrv::OptionValue(UnreachableAddress().toString().toStdString()));
    prompt.CheckNow(kToday);
    QVERIFY(done.wait(20000));
    // The spy holds both emissions, and last() gives the second. It must report kFailed.
    QCOMPARE(int(done.last().at(0).value<UpdateResult>().outcome), int(UpdateOutcome::kFailed));
    // A failed check leaves no dialog open.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  // At start: no address means no question and no request; a due check declined stores the
  // date and asks nothing of the server.
  void AutomaticCheck() {
    qrv::test::ShellFixture shell;
    VersionServer server("4200\n1024\nhttps://downloads.test/setup.exe\n");
    qrv::gui::UpdatePrompt prompt(*shell.guiLanguage, *shell.options, nullptr);
    // With no address set, no check starts and no question is asked.
    prompt.CheckAutomatically(kToday);  // no address: off
    QVERIFY(!prompt.Checker().Running());
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    shell.options->WriteOption(qrv::kOptUpdateAddress,
                               qrv::OptionValue(server.Address().toString().toStdString()));
    // The last check lies 40 days back, so the automatic check is due.
    shell.options->WriteOption(
        qrv::kOptUpdateLast,
        qrv::OptionValue(qrv::OptionDate(std::chrono::sys_days(kToday) - std::chrono::days(40))));
    QString question;
    qrv::test::AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
      question = box->text();
      // Answering No declines the check. The date is still stored, which makes the next automatic
      // call not due.
      box->button(QMessageBox::No)->click();
    });
    prompt.CheckAutomatically(kToday);
    QCOMPARE(question, shell.guiLanguage->Text("main_check_updates_text"));
    QVERIFY(!prompt.Checker().Running());
    QCOMPARE(shell.options->ReadDate(qrv::kOptUpdateLast), kToday);
    prompt.CheckAutomatically(kToday);  // checked today: not due
    // Neither the declined check nor the one that was not due sent a request to the server.
    QCOMPARE(server.requests, 0);
  }
};

QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
