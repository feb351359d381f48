// The copy window against the server peer on loopback, driven as a user drives it: it closes
// after a clean copy when its box is checked and stays with "Close" otherwise (writing the
// box to the options), stays open after a red line, asks before cancelling (No goes on, Yes
// stops and a move keeps its sources), asks instead of closing while a worker runs, reports
// to the file manager that started it only, shows the worker's progress texts, and puts the
// overwrite question in a box whose answer reaches the transfer.
#include <QApplication>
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

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/lang/language.h"
#include "core/platform/ansi_code_page.h"
#include "core/session/session_codes.h"
#include "gated_relay.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/filetransfer/copy_window_form.h"
#include "gui/filetransfer/path_label.h"
#include "gui/lang/gui_language.h"
#include "server/backend/server_backend.h"
#include "server/filetransfer/ftp_handler.h"
#include "server/peer_server.h"
#include "support/temp_folder.h"

namespace {

using qrv::gui::TfmFTPCopyFile;

const std::filesystem::path kProgramFolder = QUORVANE_SOURCE_DIR;
constexpr const char* kConnectionId = "{C0B1E5A0-0000-4000-8000-00000000C0DE}";
constexpr const char* kCaption = "Lab PC";
// A safety net only: the waits end as soon as their condition holds.
constexpr int kPatienceMs = 30000;
// Large enough that a held relay stops it in the middle: the server sends 1 MiB chunks.
constexpr std::size_t kBigFileSize = 8 * 1024 * 1024;

std::string Entry(const std::string& path, std::int64_t size, std::int32_t type) {
  return path + ";" + std::to_string(size) + ";" + std::to_string(type) + ";;0;0";
}

std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed;
  for (char& c : bytes) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file manager as the copy window sees one: an identity and the folders it was told of.
class FakeFileManager final : public QWidget, public qrv::gui::ICopyReportTarget {
 public:
  explicit FakeFileManager(std::string uid) : uid_(std::move(uid)) {}
  std::string FormUID() const override { return uid_; }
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
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this, name, button, before] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible() || box->objectName() != name) continue;
        timer_.stop();
        if (before) before();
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
  QTimer timer_;
};

}  // namespace

class CopyWindowTest : public QObject {
  Q_OBJECT

 private:
  void StartServer() {
    std::filesystem::create_directories(Root());
    std::filesystem::create_directories(LocalFolder());
    qrv::server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.fileRoot = Root().string();
    server_ = std::make_unique<qrv::server::PeerServer>(options, qrv::server::MakeBackend(options));
    server_->Register(static_cast<std::int32_t>(qrv::SessionCode::kFileTransfer),
                      std::make_unique<qrv::server::FileTransferHandler>());
    server_->Logons().Bind(kConnectionId, key_);
    server_->Start();
    relay_ = std::make_unique<qrv::test::GatedRelay>(server_->Port());
  }

  qrv::ConnectionPtr NewConnection() {
    auto connection = qrv::TQRVConnection::Create(nullptr);
    connection->Edit([&](qrv::ConnectionSettings& settings) {
      settings.Caption = kCaption;
      settings.PeerHost = "127.0.0.1";
      settings.FPort = relay_->Port();
    });
    connection->FConnectionID = kConnectionId;
    connection->SetSecretKey(key_);
    connection->LogedIn = true;
    records_.push_back(connection);
    return connection;
  }

  std::filesystem::path Root() const { return temp_.Path() / "root"; }
  std::filesystem::path LocalFolder() const { return temp_.Path() / "local"; }
  std::string Local() const { return LocalFolder().string() + "/"; }

  QPointer<TfmFTPCopyFile> Open(qrv::CopyAction action, std::vector<std::string> items,
                                std::vector<std::string> param, std::string formUid = {}) {
    qrv::gui::CopyWindowRequest request;
    request.connection = NewConnection();
    request.action = action;
    request.items = std::move(items);
    request.param = std::move(param);
    request.ftpFormUid = std::move(formUid);
    request.onCompleteOperation = [this](bool success) { completions_.push_back(success); };
    return qrv::gui::StartCopyWindow(*context_, std::move(request));
  }

  // A download of the big file, held by the relay in the middle of it after the worker has
  // refreshed its progress at least once (it does so at most once a second).
  QPointer<TfmFTPCopyFile> OpenStalledDownload(qrv::CopyAction action) {
    temp_.Write("root/big.bin", Pattern(kBigFileSize, 7));
    relay_->Limit(2 * 1024 * 1024 + 512 * 1024);
    QPointer<TfmFTPCopyFile> window =
        Open(action, {Entry("C:\\big.bin", kBigFileSize, -1)}, {Local(), "C:\\"});
    if (!QTest::qWaitFor([&] { return relay_->Holding(); }, kPatienceMs)) return nullptr;
    QTest::qWait(1100);
    relay_->Limit(1200 * 1024);
    if (!QTest::qWaitFor([&] { return relay_->Holding(); }, kPatienceMs)) return nullptr;
    return window;
  }

  static QStringList LogLines(const TfmFTPCopyFile& window) {
    return window.Log()->toPlainText().split(QLatin1Char('\n'));
  }

  static QColor LineColor(const TfmFTPCopyFile& window, const QString& text) {
    for (QTextBlock block = window.Log()->document()->begin(); block.isValid();
         block = block.next()) {
      if (block.text() == text && block.begin() != block.end()) {
        return block.begin().fragment().charFormat().foreground().color();
      }
    }
    return {};
  }

  QString Text(std::string_view key) const { return guiLanguage_->Text(key); }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(language_.Start("English", 0));
    guiLanguage_ = std::make_unique<qrv::gui::GuiLanguage>(
        language_, [](const QString&, const QString& text) { qWarning("%s", qPrintable(text)); });
    options_ = std::make_unique<qrv::OptionsStore>(temp_.Path() / "data");
    context_ = std::make_unique<qrv::gui::FeatureContext>(
        qrv::gui::FeatureContext{mainThread_, qrv::RouteEnvironment{lookup_, codePage_},
                                 *guiLanguage_, windows_, options_.get()});
    StartServer();
  }

  void init() {
    QVERIFY(options_->WriteOption(qrv::kOptFTPCloseAfterOperation, qrv::OptionValue(true)));
    relay_->Open();
    completions_.clear();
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

  void cleanupTestCase() {
    relay_->Open();
    relay_.reset();
    server_.reset();
    mainThread_.ShutDown();
  }

  void ACleanCopyClosesWhenTheBoxIsChecked_data() {
    QTest::addColumn<bool>("checked");
    QTest::newRow("checked") << true;
    QTest::newRow("unchecked") << false;
  }
  void ACleanCopyClosesWhenTheBoxIsChecked() {
    QFETCH(bool, checked);
    QVERIFY(options_->WriteOption(qrv::kOptFTPCloseAfterOperation, qrv::OptionValue(checked)));
    temp_.Write("root/a.txt", "alpha");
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
      QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(window->Finished(), kPatienceMs);
      QTest::qWait(100);
      QVERIFY(window != nullptr);
      QVERIFY(window->CloseButton()->isVisible());
      QVERIFY(!window->CancelButton()->isVisible());
      const QStringList lines = LogLines(*window);
      QVERIFY(lines.contains(Text("ftp_op_warings") + QStringLiteral("0")));
      QCOMPARE(LineColor(*window, Text("ftp_op_copying_completed")), QColor(0, 0x80, 0));
      QCOMPARE(LineColor(*window, Text("ftp_op_warings") + QStringLiteral("0")),
               QColor(0, 0, 0x80));
      QCOMPARE(lines.count(Text("ftp_op_copying_completed")), 1);
      QCOMPARE(window->TotalBar()->value(), 100);
      // The user checks the box and closes: the choice is stored.
      QTest::mouseClick(window->CloseCheck(), Qt::LeftButton);
      QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
      QVERIFY(options_->ReadBool(qrv::kOptFTPCloseAfterOperation));
    }
    QCOMPARE(ReadFile(LocalFolder() / "a.txt"), std::string("alpha"));
    QCOMPARE(completions_, std::vector<bool>{true});
  }

  void ARedLineKeepsTheWindowOpen() {
    temp_.Write("root/a.txt", "a");
    temp_.Write("root/b.txt", "b");
    // A folder in the place of b.txt: it cannot be replaced by a file.
    std::filesystem::create_directories(LocalFolder() / "b.txt");
    BoxAnswer overwrite(QStringLiteral("dlgWorkerQuestion"), QMessageBox::Yes);
    QPointer<TfmFTPCopyFile> window =
        Open(qrv::CopyAction::kDownload, {Entry("C:\\a.txt", 1, -1), Entry("C:\\b.txt", 1, -1)},
             {Local(), "C:\\"});
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr || window->Finished(), kPatienceMs);
    QTest::qWait(100);
    QVERIFY(window != nullptr);
    QVERIFY(window->CloseCheck()->isChecked());
    QVERIFY(window->CloseButton()->isVisible());
    const QString failed = guiLanguage_->Format("ftp_op_unable_replace_file", Local() + "b.txt");
    QVERIFY(LogLines(*window).contains(failed));
    QCOMPARE(LineColor(*window, failed), QColor(0xFF, 0, 0));
    QVERIFY(LogLines(*window).contains(Text("ftp_op_warings") + QStringLiteral("1")));
    QCOMPARE(ReadFile(LocalFolder() / "a.txt"), std::string("a"));
    QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
  }

  void ProgressLabelsShowTheWorkersTexts() {
    QPointer<TfmFTPCopyFile> window = OpenStalledDownload(qrv::CopyAction::kDownload);
    QVERIFY(window != nullptr);
    // The progress timer copies the worker's texts while the transfer stands still.
    QTRY_COMPARE_WITH_TIMEOUT(window->SourceLabel()->FullText(), QStringLiteral("C:\\big.bin"),
                              kPatienceMs);
    QCOMPARE(window->DestLabel()->FullText(), QString::fromStdString(Local() + "big.bin"));
    QCOMPARE(window->ActionLabel()->text(), Text("ftp_op_copying"));
    QCOMPARE(window->TotalCountLabel()->text(),
             QStringLiteral("0") + Text("ftp_op_from") + QStringLiteral("1"));
    QVERIFY2(window->InfoLabel()->FullText().startsWith(QStringLiteral("Average speed: ")),
             qPrintable(window->InfoLabel()->FullText()));
    const int percent = window->FileBar()->value();
    QVERIFY2(percent > 0 && percent < 100, qPrintable(QString::number(percent)));
    QCOMPARE(window->FilePercentLabel()->text(), QString::number(percent) + QLatin1Char('%'));
    relay_->Open();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QCOMPARE(std::filesystem::file_size(LocalFolder() / "big.bin"), kBigFileSize);
  }

  void NoToTheCancelQuestionGoesOn() {
    QPointer<TfmFTPCopyFile> window = OpenStalledDownload(qrv::CopyAction::kDownload);
    QVERIFY(window != nullptr);
    BoxAnswer answer(QStringLiteral("dlgCancelQuestion"), QMessageBox::No);
    QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
    QVERIFY(answer.answered);
    QCOMPARE(answer.title, QStringLiteral("FTP"));
    QCOMPARE(answer.text, Text("ftp_op_cancel_current_operation"));
    QVERIFY(window->CancelButton()->isEnabled());
    relay_->Open();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QCOMPARE(ReadFile(LocalFolder() / "big.bin"), Pattern(kBigFileSize, 7));
    QCOMPARE(completions_, std::vector<bool>{true});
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
    QVERIFY(!window->CancelButton()->isEnabled());
    // The worker sees the cancel at its next chunk.
    relay_->Open();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr || window->Finished(), kPatienceMs);
    QCOMPARE(completions_, std::vector<bool>{false});
    // The source stays: the move's second half did not run.
    QCOMPARE(std::filesystem::file_size(Root() / "big.bin"), kBigFileSize);
    QVERIFY(std::filesystem::file_size(LocalFolder() / "big.bin") < kBigFileSize);
    // A confirmed cancel without warnings closes the window.
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
  }

  void ClosingDuringARunAsksInsteadOfClosing() {
    QPointer<TfmFTPCopyFile> window = OpenStalledDownload(qrv::CopyAction::kDownload);
    QVERIFY(window != nullptr);
    {
      BoxAnswer answer(QStringLiteral("dlgCancelQuestion"), QMessageBox::No);
      window->close();
      QVERIFY(answer.answered);
    }
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(window->Running());
    {
      BoxAnswer answer(QStringLiteral("dlgCancelQuestion"), QMessageBox::Yes);
      window->close();
      QVERIFY(answer.answered);
    }
    // Cancelled but not yet stopped: the window waits for its worker, then goes.
    QTest::qWait(200);
    QVERIFY(window != nullptr);
    relay_->Open();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QCOMPARE(completions_, std::vector<bool>{false});
  }

  // The local delete asks on the main thread whether to go on without a missing entry; a
  // close asked for meanwhile waits until the delete has ended.
  void ClosingUnderALocalDeleteWaitsForItsEnd() {
    QVERIFY(options_->WriteOption(qrv::kOptFTPCloseAfterOperation, qrv::OptionValue(false)));
    temp_.Write("local/old/y.txt", "y");
    const std::string old = (LocalFolder() / "old").string();
    const std::string missing = (LocalFolder() / "missing.txt").string();
    QPointer<TfmFTPCopyFile> window;
    bool stayed = false;
    BoxAnswer goOn(QStringLiteral("dlgWorkerQuestion"), QMessageBox::Yes, [&] {
      window->close();
      stayed = window != nullptr && window->isVisible();
    });
    window =
        Open(qrv::CopyAction::kDeleteLocal, {Entry(old, 0, -2), Entry(missing, 1, -1)}, {Local()});
    QCOMPARE(window->windowTitle(), Text("ftp_op_delete_local_form_caption"));
    QTRY_VERIFY_WITH_TIMEOUT(goOn.answered, kPatienceMs);
    QVERIFY(stayed);
    QVERIFY(goOn.text.contains(Text("ftp_op_continue_deleting")));
    // The delete went on to its end, then the window carried out the close.
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QVERIFY(!std::filesystem::exists(LocalFolder() / "old"));
  }

  void ADeleteReportsToItsFileManagerOnly_data() {
    QTest::addColumn<bool>("remote");
    QTest::newRow("remote") << true;
    QTest::newRow("local") << false;
  }
  void ADeleteReportsToItsFileManagerOnly() {
    QFETCH(bool, remote);
    auto connection = NewConnection();
    FakeFileManager first("07-12-2026-10-00-00_1");
    FakeFileManager second("07-12-2026-10-00-00_2");
    windows_.Add(&first, connection, qrv::Mode::kFileTransfer);
    windows_.Add(&second, connection, qrv::Mode::kFileTransfer);
    temp_.Write("root/gone/x.txt", "x");
    temp_.Write("local/gone/y.txt", "y");
    const std::string localGone = (LocalFolder() / "gone").string();
    QPointer<TfmFTPCopyFile> window =
        remote ? Open(qrv::CopyAction::kDeleteRemote, {Entry("C:\\gone", 0, -2)}, {"C:\\"},
                      second.FormUID())
               : Open(qrv::CopyAction::kDeleteLocal, {Entry(localGone, 0, -2)}, {Local()},
                      second.FormUID());
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QVERIFY(first.updates.empty());
    using Update = std::pair<std::string, std::string>;
    const Update expected = remote ? Update{"", "C:\\"} : Update{Local(), ""};
    QCOMPARE(second.updates, std::vector<Update>{expected});
    QVERIFY(!std::filesystem::exists(remote ? Root() / "gone" : LocalFolder() / "gone"));
    windows_.Remove(&first);
    windows_.Remove(&second);
  }

  void TheOverwriteQuestionReachesABoxAndItsAnswerTheWorker_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes") << static_cast<int>(QMessageBox::Yes) << true;
    QTest::newRow("no") << static_cast<int>(QMessageBox::No) << false;
    QTest::newRow("yes to all") << static_cast<int>(QMessageBox::YesToAll) << true;
    QTest::newRow("no to all") << static_cast<int>(QMessageBox::NoToAll) << false;
  }
  void TheOverwriteQuestionReachesABoxAndItsAnswerTheWorker() {
    QFETCH(int, button);
    QFETCH(bool, replaced);
    temp_.Write("root/same.txt", "new text");
    temp_.Write("local/same.txt", "old");
    BoxAnswer answer(QStringLiteral("dlgWorkerQuestion"),
                     static_cast<QMessageBox::StandardButton>(button));
    QPointer<TfmFTPCopyFile> window =
        Open(qrv::CopyAction::kDownload, {Entry("C:\\same.txt", 8, -1)}, {Local(), "C:\\"});
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered, kPatienceMs);
    QCOMPARE(answer.title, Text("ftp_op_download_form_caption") + QLatin1String(kCaption));
    const std::string target = Local() + "same.txt";
    QCOMPARE(answer.text, guiLanguage_->Format("ftp_op_file_exists_rewrite_it", target));
    QCOMPARE(answer.buttons.size(), 4);
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr || window->Finished(), kPatienceMs);
    QCOMPARE(ReadFile(LocalFolder() / "same.txt"), std::string(replaced ? "new text" : "old"));
    if (window != nullptr) window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
  }

 private:
  qrv::testing::TempFolder temp_;
  qrv::Language language_{kProgramFolder};
  std::unique_ptr<qrv::gui::GuiLanguage> guiLanguage_;
  qrv::gui::QtMainThread mainThread_;
  qrv::NoConnections lookup_;
  qrv::platform::AnsiCodePage codePage_;
  qrv::gui::FeatureWindows windows_;
  std::unique_ptr<qrv::OptionsStore> options_;
  std::unique_ptr<qrv::gui::FeatureContext> context_;
  qrv::SessionKeyHandle key_ = qrv::SessionKey::Generate(qrv::SessionCipher::kAes256);
  std::unique_ptr<qrv::server::PeerServer> server_;
  std::unique_ptr<qrv::test::GatedRelay> relay_;
  std::vector<qrv::ConnectionPtr> records_;
  std::vector<bool> completions_;
};

QTEST_MAIN(CopyWindowTest)
#include "copy_window_test.moc"
