// The copy window against the server peer on loopback, driven as a user drives it: it closes
// after a clean copy when its box is checked and stays with "Close" otherwise (writing the
// box to the options), stays open after a red line, asks before cancelling (No goes on, Yes
// stops and a move keeps its sources), asks instead of closing while a worker runs, reports
// to the file manager that started it only, shows the worker's progress texts, and puts the
// overwrite question in a box whose answer reaches the transfer.
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "copy_window_fixture.h"
#include "gui/filetransfer/path_label.h"

namespace {

using qrv::gui::TfmFTPCopyFile;
using qrv::test::CopyWindowPeer;
using qrv::test::Entry;
using qrv::test::Pattern;

// Drives copy windows through one CopyWindowPeer that lives for the whole run. initTestCase builds
// it; init resets it for each test by checking the close-after-operation option, opening the
// relay, clearing the recorded completions and emptying the local folder. Each test opens a window
// through the peer and watches it through a QPointer, which turns null once the window deletes
// itself. Results are read from the peer's folders, its completions list and the window's
// controls. BoxAnswer answers dialogs by polling on a timer, so it must exist before the action
// that shows the box; FakeFileManager records the folder updates a window reports to it.
constexpr int kPatienceMs = CopyWindowPeer::kPatienceMs;
constexpr std::size_t kBigFileSize = CopyWindowPeer::kBigFileSize;
constexpr const char* kCaption = CopyWindowPeer::kCaption;

// Reads the whole file as raw bytes, so the comparisons below see exact contents; a file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file manager as the copy window sees one: an identity and the folders it was told of.
class FakeFileManager final : public QWidget, public qrv::gui::ICopyReportTarget {
 public:
  // Tests pass this uid as the request's form uid, which names this manager as the one that
  // started the window.
  explicit FakeFileManager(std::string uid) : uid_(std::move(uid)) {}
  std::string FormUID() const override { return uid_; }
  // Each report is appended in order, so a test can check both how many arrived and which local
  // and remote paths they carried.
  void ExternalUpdateItems(const std::string& localPath, const std::string& remotePath) override {
    updates.emplace_back(localPath, remotePath);
  }
  std::vector<std::pair<std::string, std::string>> updates;

 private:
  std::string uid_;
};

// Answers the next message box of that name, once it shows, with the button; its text is
// kept for the test.
class BoxAnswer {
 public:
  // `before` runs while the box is open, before it is answered.
  BoxAnswer(const QString& name, QMessageBox::StandardButton button,
            std::function<void()> before = {}) {
    // The 20 ms poll keeps firing inside the nested event loop of a modal box, so the click lands
    // while the box's exec still blocks the code that opened it.
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this, name, button, before] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        // Boxes are matched by object name and must be visible, so an answer waits for its own box
        // even when another box is up.
        if (box == nullptr || !box->isVisible() || box->objectName() != name) continue;
        // Stopped before the click and before `before` run, so work done inside them cannot lead
        // to a second answer from the same object.
        timer_.stop();
        if (before) before();
        // Title, text and buttons are copied before the click, because the box is gone once it is
        // answered.
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* shown : box->buttons())
          buttons.append(box->standardButton(shown));
        QTest::mouseClick(box->button(button), Qt::LeftButton);
        answered = true;
        return;
      }
    });
    timer_.start();
  }
  bool answered = false;
  QString title;
  QString text;
  QList<QMessageBox::StandardButton> buttons;

 private:
  // A member timer stops polling when the BoxAnswer leaves scope; tests put same-named answers in
  // separate blocks so an earlier one cannot answer a later box.
  QTimer timer_;
};

}  // namespace

class CopyWindowTest : public QObject {
  Q_OBJECT

 private:
  // Thin forwards to the shared peer, so test bodies read like the fixture's own calls.
  std::filesystem::path Root() const { return peer_->Root(); }
  std::filesystem::path LocalFolder() const { return peer_->LocalFolder(); }
  std::string Local() const { return peer_->Local(); }
  QPointer<TfmFTPCopyFile> Open(qrv::CopyAction action, std::vector<std::string> items,
                                std::vector<std::string> param, std::string formUid = {}) {
    return peer_->Open(action, std::move(items), std::move(param), std::move(formUid));
  }
  QPointer<TfmFTPCopyFile> OpenStalledDownload(qrv::CopyAction action) {
    return peer_->OpenStalledDownload(action);
  }

  // The document's plain text joins its blocks with newlines, so each log line becomes one list
  // entry and whole lines can be matched.
  static QStringList LogLines(const TfmFTPCopyFile& window) {
    return window.Log()->toPlainText().split(QLatin1Char('\n'));
  }

  // Returns the foreground of the first fragment of the first non-empty block whose text equals
  // `text`; an invalid QColor when none matches, so a comparison with any real colour fails.
  static QColor LineColor(const TfmFTPCopyFile& window, const QString& text) {
    for (QTextBlock block = window.Log()->document()->begin(); block.isValid();
         block = block.next()) {
      if (block.text() == text && block.begin() != block.end()) {
        return block.begin().fragment().charFormat().foreground().color();
      }
    }
    return {};
  }

  QString Text(std::string_view key) const { return peer_->Text(key); }

 private Q_SLOTS:
  // Server, relay and language are started once for all tests; a failed language start here fails
  // every test that follows.
  void initTestCase() {
    peer_ = std::make_unique<CopyWindowPeer>();
    QVERIFY(peer_->language_started);
  }

  // Tests that need the box unchecked write the option themselves after this reset.
  void init() {
    QVERIFY(peer_->options->WriteOption(qrv::kOptFTPCloseAfterOperation, qrv::OptionValue(true)));
    // Opening the relay lifts any limit a previous test left, so the next transfer is not held.
    peer_->relay->Open();
    peer_->completions.clear();
    std::filesystem::remove_all(LocalFolder());
    std::filesystem::create_directories(LocalFolder());
  }

  // A box a failed test left open would hold every later test.
  void cleanup() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
        box->reject();
    }
  }

  // The peer goes before the application ends; its destructor opens the relay before freeing it,
  // so a held transfer cannot keep the server waiting.
  void cleanupTestCase() { peer_.reset(); }

  void ACleanCopyClosesWhenTheBoxIsChecked_data() {
    QTest::addColumn<bool>("checked");
    QTest::newRow("checked") << true;
    QTest::newRow("unchecked") << false;
  }
  void ACleanCopyClosesWhenTheBoxIsChecked() {
    QFETCH(bool, checked);
    // Written before Open, because the window reads the option when it is built and its checkbox
    // must show it.
    QVERIFY(
        peer_->options->WriteOption(qrv::kOptFTPCloseAfterOperation, qrv::OptionValue(checked)));
    peer_->temp.Write("root/a.txt", "alpha");
    // Entries use type -1 for files and -2 for folders; the params list the local folder first,
    // then the remote one.
    QPointer<TfmFTPCopyFile> window =
        Open(qrv::CopyAction::kDownload, {Entry("C:\\a.txt", 5, -1)}, {Local(), "C:\\"});
    QVERIFY(window != nullptr);
    // Before the work starts: the texts of a download.
    QCOMPARE(window->windowTitle(), Text("ftp_op_download_form_caption") + QLatin1String(kCaption));
    QCOMPARE(window->ActionLabel()->text(), Text("ftp_op_download_action_caption"));
    QVERIFY(window->ActionLabel()->font().bold());
    QCOMPARE(window->InfoLabel()->FullText(), Text("ftp_op_downloading_file_list"));
    QCOMPARE(window->FilePercentLabel()->text(), QStringLiteral("0%"));
    QCOMPARE(window->TotalCountLabel()->text(), QStringLiteral("..."));
    QCOMPARE(window->CloseCheck()->isChecked(), checked);
    QCOMPARE(window->CloseCheck()->text(), QStringLiteral("Close when operation is compleated"));
    QVERIFY(window->CancelButton()->isVisible());
    QVERIFY(!window->CloseButton()->isVisible());

    if (checked) {
      // With the box checked, the window deletes itself after a clean download, so the QPointer
      // turns null.
      QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(window->Finished(), kPatienceMs);
      // The short wait shows that the window stays open after finishing, rather than merely
      // closing late.
      QTest::qWait(100);
      QVERIFY(window != nullptr);
      QVERIFY(window->CloseButton()->isVisible());
      QVERIFY(!window->CancelButton()->isVisible());
      const QStringList lines = LogLines(*window);
      // The warning count is appended to the text; a clean copy logs zero.
      QVERIFY(lines.contains(Text("ftp_op_warings") + QStringLiteral("0")));
      // The completed line is green and the warning count navy; LineColor reads the colour of each
      // line's first fragment.
      QCOMPARE(LineColor(*window, Text("ftp_op_copying_completed")), QColor(0, 0x80, 0));
      QCOMPARE(LineColor(*window, Text("ftp_op_warings") + QStringLiteral("0")),
               QColor(0, 0, 0x80));
      QCOMPARE(lines.count(Text("ftp_op_copying_completed")), 1);
      QCOMPARE(window->TotalBar()->value(), 100);
      // The user checks the box and closes: the choice is stored.
      QTest::mouseClick(window->CloseCheck(), Qt::LeftButton);
      QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
      // Clicking the checkbox and then Close stores true, although the test row began with the box
      // unchecked.
      QVERIFY(peer_->options->ReadBool(qrv::kOptFTPCloseAfterOperation));
    }
    QCOMPARE(ReadFile(LocalFolder() / "a.txt"), std::string("alpha"));
    // Both rows report exactly one successful completion to the starter.
    QCOMPARE(peer_->completions, std::vector<bool>{true});
  }

  // The window's texts follow the language: its controls from its section, its caption and
  // labels from the message texts, also when the language changes while it is open.
  void TheTextsFollowTheLanguage() {
    qrv::gui::CopyWindowRequest request;
    request.connection = peer_->NewConnection();
    request.action = qrv::CopyAction::kMoveToRemote;
    // Built on the stack and never shown, so no worker starts, and it is destroyed when the test
    // ends.
    TfmFTPCopyFile window(*peer_->context, std::move(request));  // never shown: nothing starts
    QCOMPARE(window.windowTitle(), QStringLiteral("Move to Lab PC"));
    QCOMPARE(window.ActionLabel()->text(), QStringLiteral("Moving"));
    QCOMPARE(window.InfoLabel()->FullText(), QStringLiteral("Building the list of files..."));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lbFromCaption"))->text(),
             QStringLiteral("From:"));
    QCOMPARE(window.CancelButton()->text(), QStringLiteral("Cancel"));
    // Switch re-texts the already open window; the next comparisons check the German caption and
    // controls.
    QVERIFY(peer_->guiLanguage->Switch("German"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Verschieben nach Lab PC"));
    QCOMPARE(window.CloseCheck()->text(),
             QStringLiteral("Nach Abschluss des Vorgangs schlie\u00dfen"));
    QCOMPARE(window.CloseButton()->text(), QStringLiteral("Schlie\u00dfen"));
    QVERIFY(peer_->guiLanguage->Switch("English"));
    QCOMPARE(window.CloseCheck()->text(), QStringLiteral("Close when operation is compleated"));
    // The log is fixed-pitch and navy.
    const QFont font = window.Log()->font();
    // Either family passes; on failure the message prints the family actually used.
    QVERIFY2(font.family() == QStringLiteral("Courier New") ||
                 font.family() == QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
             qPrintable(font.family()));
    QCOMPARE(window.Log()->palette().color(QPalette::Text), QColor(0, 0, 0x80));
  }

  void ARedLineKeepsTheWindowOpen() {
    peer_->temp.Write("root/a.txt", "a");
    peer_->temp.Write("root/b.txt", "b");
    // A folder in the place of b.txt: it cannot be replaced by a file.
    std::filesystem::create_directories(LocalFolder() / "b.txt");
    // The overwrite question for b.txt is answered Yes, so the worker tries the replacement and
    // fails.
    BoxAnswer overwrite(QStringLiteral("dlgWorkerQuestion"), QMessageBox::Yes);
    QPointer<TfmFTPCopyFile> window =
        Open(qrv::CopyAction::kDownload, {Entry("C:\\a.txt", 1, -1), Entry("C:\\b.txt", 1, -1)},
             {Local(), "C:\\"});
    // Both outcomes end the wait, so a window that wrongly closed is caught by the next check
    // instead of by a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr || window->Finished(), kPatienceMs);
    QTest::qWait(100);
    QVERIFY(window != nullptr);
    QVERIFY(window->CloseCheck()->isChecked());
    QVERIFY(window->CloseButton()->isVisible());
    // Format puts the full local path into the message, as the worker writes it.
    const QString failed =
        peer_->guiLanguage->Format("ftp_op_unable_replace_file", Local() + "b.txt");
    QVERIFY(LogLines(*window).contains(failed));
    QCOMPARE(LineColor(*window, failed), QColor(0xFF, 0, 0));
    // One failed file gives a warning count of one.
    QVERIFY(LogLines(*window).contains(Text("ftp_op_warings") + QStringLiteral("1")));
    QCOMPARE(ReadFile(LocalFolder() / "a.txt"), std::string("a"));
    QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
  }

  // The local half runs on the window's thread: the list of the selection, built before the
  // upload, and the delete of what arrived.
  void AMoveToTheServerDeletesItsSourcesOnceArrived() {
    peer_->temp.Write("local/up/a.txt", "a");
    peer_->temp.Write("local/up/sub/b.txt", "bb");
    const std::string up = (LocalFolder() / "up").string();
    QPointer<TfmFTPCopyFile> window =
        Open(qrv::CopyAction::kMoveToRemote, {Entry(up, 0, -2)}, {Local(), "C:\\"});
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QCOMPARE(peer_->completions, std::vector<bool>{true});
    // Polled, because the file on the server side may become visible only after the window has
    // gone.
    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(Root() / "up" / "sub" / "b.txt"), std::string("bb"),
                              kPatienceMs);
    QCOMPARE(ReadFile(Root() / "up" / "a.txt"), std::string("a"));
    QVERIFY(!std::filesystem::exists(LocalFolder() / "up"));
  }

  void ProgressLabelsShowTheWorkersTexts() {
    // The returned window is held by the relay partway through the 8 MiB file, after at least one
    // progress refresh.
    QPointer<TfmFTPCopyFile> window = OpenStalledDownload(qrv::CopyAction::kDownload);
    QVERIFY(window != nullptr);
    // The progress timer copies the worker's texts while the transfer stands still.
    QTRY_COMPARE_WITH_TIMEOUT(window->SourceLabel()->FullText(), QStringLiteral("C:\\big.bin"),
                              kPatienceMs);
    QCOMPARE(window->DestLabel()->FullText(), QString::fromStdString(Local() + "big.bin"));
    QCOMPARE(window->ActionLabel()->text(), Text("ftp_op_copying"));
    // "0 of 1": the only file has not finished yet.
    QCOMPARE(window->TotalCountLabel()->text(),
             QStringLiteral("0") + Text("ftp_op_from") + QStringLiteral("1"));
    QVERIFY2(window->InfoLabel()->FullText().startsWith(QStringLiteral("Average speed: ")),
             qPrintable(window->InfoLabel()->FullText()));
    const int percent = window->FileBar()->value();
    // Strictly between 0 and 100 shows that a partial file is being reported, not a start or an
    // end.
    QVERIFY2(percent > 0 && percent < 100, qPrintable(QString::number(percent)));
    QCOMPARE(window->FilePercentLabel()->text(), QString::number(percent) + QLatin1Char('%'));
    peer_->relay->Open();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    // Once the relay opens, the whole file arrives and the checked box closes the window.
    QCOMPARE(std::filesystem::file_size(LocalFolder() / "big.bin"), kBigFileSize);
  }

  void NoToTheCancelQuestionGoesOn() {
    QPointer<TfmFTPCopyFile> window = OpenStalledDownload(qrv::CopyAction::kDownload);
    QVERIFY(window != nullptr);
    // Created before the click, so its timer answers inside the box's modal loop and `answered` is
    // already true when the click returns.
    BoxAnswer answer(QStringLiteral("dlgCancelQuestion"), QMessageBox::No);
    QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
    QVERIFY(answer.answered);
    QCOMPARE(answer.title, QStringLiteral("FTP"));
    QCOMPARE(answer.text, Text("ftp_op_cancel_current_operation"));
    // No leaves Cancel enabled and the transfer running.
    QVERIFY(window->CancelButton()->isEnabled());
    peer_->relay->Open();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    // The whole file, with pattern seed 7, arrives intact after the refused cancel.
    QCOMPARE(ReadFile(LocalFolder() / "big.bin"), Pattern(kBigFileSize, 7));
    QCOMPARE(peer_->completions, std::vector<bool>{true});
  }

  void YesToTheCancelQuestionStopsAMoveBeforeItsSecondHalf() {
    QPointer<TfmFTPCopyFile> window = OpenStalledDownload(qrv::CopyAction::kMoveFromRemote);
    QVERIFY(window != nullptr);
    QCOMPARE(window->windowTitle(),
             Text("ftp_op_move_from_form_caption") + QLatin1String(kCaption));
    {
      BoxAnswer answer(QStringLiteral("dlgCancelQuestion"), QMessageBox::Yes);
      QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
      QVERIFY(answer.answered);
    }
    // After Yes, Cancel is disabled, so the question cannot be asked again.
    QVERIFY(!window->CancelButton()->isEnabled());
    // The worker sees the cancel at its next chunk.
    peer_->relay->Open();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr || window->Finished(), kPatienceMs);
    // The starter is told the operation failed.
    QCOMPARE(peer_->completions, std::vector<bool>{false});
    // The source stays: the move's second half did not run.
    QCOMPARE(std::filesystem::file_size(Root() / "big.bin"), kBigFileSize);
    // The download stopped partway, so the local copy is shorter than the source.
    QVERIFY(std::filesystem::file_size(LocalFolder() / "big.bin") < kBigFileSize);
    // A confirmed cancel without warnings closes the window.
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
  }

  void ClosingDuringARunAsksInsteadOfClosing() {
    QPointer<TfmFTPCopyFile> window = OpenStalledDownload(qrv::CopyAction::kDownload);
    QVERIFY(window != nullptr);
    {
      // close() goes through the window's close handling, which asks the cancel question; No keeps
      // the window open.
      BoxAnswer answer(QStringLiteral("dlgCancelQuestion"), QMessageBox::No);
      window->close();
      QVERIFY(answer.answered);
    }
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    // The worker is still running after the refused close.
    QVERIFY(window->Running());
    {
      BoxAnswer answer(QStringLiteral("dlgCancelQuestion"), QMessageBox::Yes);
      window->close();
      QVERIFY(answer.answered);
    }
    // Cancelled but not yet stopped: the window waits for its worker, then goes.
    QTest::qWait(200);
    QVERIFY(window != nullptr);
    peer_->relay->Open();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    // A cancelled run reports false.
    QCOMPARE(peer_->completions, std::vector<bool>{false});
  }

  // The local half of an operation runs on the window's thread and asks there whether to go
  // on without a missing entry. A close asked for meanwhile never frees the window under it:
  // a local delete closes when it has ended; an upload, once its worker runs, asks the cancel
  // question.
  void ClosingUnderTheLocalHalfWaitsForIt_data() {
    QTest::addColumn<bool>("upload");
    QTest::newRow("local delete") << false;
    QTest::newRow("upload") << true;
  }
  void ClosingUnderTheLocalHalfWaitsForIt() {
    QFETCH(bool, upload);
    // Unchecked, so the window can go away only because of the close asked for inside `before`.
    QVERIFY(peer_->options->WriteOption(qrv::kOptFTPCloseAfterOperation, qrv::OptionValue(false)));
    peer_->temp.Write("local/old/y.txt", "y");
    const std::string old = (LocalFolder() / "old").string();
    const std::string missing = (LocalFolder() / "missing.txt").string();
    QPointer<TfmFTPCopyFile> window;
    bool stayed = false;
    // `before` closes the window while the question box is still open, and `stayed` records that
    // the window survived that close.
    BoxAnswer goOn(QStringLiteral("dlgWorkerQuestion"), QMessageBox::Yes, [&] {
      window->close();
      stayed = window != nullptr && window->isVisible();
      if (upload) peer_->relay->Limit(0);  // the upload waits for the server's first answer
    });
    std::optional<BoxAnswer> cancel;
    // Only for the upload: once the worker runs, the pending close becomes the cancel question,
    // answered Yes.
    if (upload) cancel.emplace(QStringLiteral("dlgCancelQuestion"), QMessageBox::Yes);
    // The missing entry makes the local half ask whether to go on without it.
    window = upload ? Open(qrv::CopyAction::kUpload, {Entry(old, 0, -2), Entry(missing, 1, -1)},
                           {Local(), "C:\\"})
                    : Open(qrv::CopyAction::kDeleteLocal,
                           {Entry(old, 0, -2), Entry(missing, 1, -1)}, {Local()});
    QTRY_VERIFY_WITH_TIMEOUT(goOn.answered, kPatienceMs);
    QVERIFY(stayed);
    QVERIFY(
        goOn.text.contains(Text(upload ? "ftp_op_continue_copying" : "ftp_op_continue_deleting")));
    if (upload) {
      QTRY_VERIFY_WITH_TIMEOUT(cancel->answered, kPatienceMs);
      QVERIFY(window != nullptr);
      peer_->relay->Open();
    }
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    // The local delete removes the folder; the cancelled upload leaves it in place.
    QCOMPARE(std::filesystem::exists(LocalFolder() / "old"), upload);
    // The local delete reports no completion at all; the cancelled upload reports false.
    QCOMPARE(peer_->completions, upload ? std::vector<bool>{false} : std::vector<bool>{});
  }

  void ADeleteReportsToItsFileManagerOnly_data() {
    QTest::addColumn<bool>("remote");
    QTest::newRow("remote") << true;
    QTest::newRow("local") << false;
  }
  void ADeleteReportsToItsFileManagerOnly() {
    QFETCH(bool, remote);
    auto connection = peer_->NewConnection();
    // Two managers on the same connection; only the second is named as the starter, so the first
    // must receive nothing.
    FakeFileManager first("07-12-2026-10-00-00_1");
    FakeFileManager second("07-12-2026-10-00-00_2");
    peer_->windows.Add(&first, connection, qrv::Mode::kFileTransfer);
    peer_->windows.Add(&second, connection, qrv::Mode::kFileTransfer);
    peer_->temp.Write("root/gone/x.txt", "x");
    peer_->temp.Write("local/gone/y.txt", "y");
    const std::string localGone = (LocalFolder() / "gone").string();
    QPointer<TfmFTPCopyFile> window =
        remote ? Open(qrv::CopyAction::kDeleteRemote, {Entry("C:\\gone", 0, -2)}, {"C:\\"},
                      second.FormUID())
               : Open(qrv::CopyAction::kDeleteLocal, {Entry(localGone, 0, -2)}, {Local()},
                      second.FormUID());
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QVERIFY(first.updates.empty());
    using Update = std::pair<std::string, std::string>;
    // A remote delete reports the remote folder with an empty local path; a local delete reports
    // the local folder with an empty remote path.
    const Update expected = remote ? Update{"", "C:\\"} : Update{Local(), ""};
    QCOMPARE(second.updates, std::vector<Update>{expected});
    QVERIFY(!std::filesystem::exists(remote ? Root() / "gone" : LocalFolder() / "gone"));
    // The managers live on the stack, so they are removed before the test ends to keep the
    // registry free of dangling pointers.
    peer_->windows.Remove(&first);
    peer_->windows.Remove(&second);
  }

  void TheOverwriteQuestionReachesABoxAndItsAnswerTheWorker_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("replaced");
    // Each row pairs the button clicked with whether the local file should end up replaced.
    QTest::newRow("yes") << static_cast<int>(QMessageBox::Yes) << true;
    QTest::newRow("no") << static_cast<int>(QMessageBox::No) << false;
    QTest::newRow("yes to all") << static_cast<int>(QMessageBox::YesToAll) << true;
    QTest::newRow("no to all") << static_cast<int>(QMessageBox::NoToAll) << false;
  }
  void TheOverwriteQuestionReachesABoxAndItsAnswerTheWorker() {
    QFETCH(int, button);
    QFETCH(bool, replaced);
    // The remote file holds 8 bytes ("new text"), matching the size in the entry; the local file
    // holds "old".
    peer_->temp.Write("root/same.txt", "new text");
    peer_->temp.Write("local/same.txt", "old");
    BoxAnswer answer(QStringLiteral("dlgWorkerQuestion"),
                     static_cast<QMessageBox::StandardButton>(button));
    QPointer<TfmFTPCopyFile> window =
        Open(qrv::CopyAction::kDownload, {Entry("C:\\same.txt", 8, -1)}, {Local(), "C:\\"});
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered, kPatienceMs);
    QCOMPARE(answer.title, Text("ftp_op_download_form_caption") + QLatin1String(kCaption));
    const std::string target = Local() + "same.txt";
    QCOMPARE(answer.text, peer_->guiLanguage->Format("ftp_op_file_exists_rewrite_it", target));
    // Four standard buttons are offered: Yes, No, Yes to all and No to all.
    QCOMPARE(answer.buttons.size(), 4);
    // With the box checked, the window may already have closed after finishing, so either outcome
    // ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr || window->Finished(), kPatienceMs);
    QCOMPARE(ReadFile(LocalFolder() / "same.txt"), std::string(replaced ? "new text" : "old"));
    // A window still open is closed here, so the next test starts without it.
    if (window != nullptr) window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
  }

 private:
  // Held across all tests and destroyed in cleanupTestCase.
  std::unique_ptr<CopyWindowPeer> peer_;
};

QTEST_MAIN(CopyWindowTest)
#include "copy_window_test.moc"
