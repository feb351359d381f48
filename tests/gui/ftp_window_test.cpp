// The file manager window against quorvane-server on loopback serving a folder of the test's
// own as C:\: the ways it opens, its keys and navigation, sorting, and copy, move, new folder,
// delete and rename on both sides, each as a user does it (keys, clicks, path boxes, drops).
#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "console_fixture.h"
#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/dnd/dnd_temp_folder.h"
#include "ftp_console.h"
#include "gui/app/command_line_runner.h"
#include "gui/app/feature_windows.h"
#include "gui/app/logon_dialogs.h"
#include "gui/app/mode_panel.h"
#include "gui/app/single_instance.h"
#include "gui/filetransfer/file_modes.h"
#include "gui/filetransfer/ftp_hotlist.h"
#include "gui/filetransfer/ftp_window.h"
#include "gui/screen/render_modes.h"
#include "gui/screen/render_window.h"
#include "server_peer.h"
#include "shell_fixture.h"
#include "support/temp_folder.h"

using qrv::ConnectionPtr;
using qrv::gui::FtpPane;
using qrv::gui::TfmFTP;
namespace fs = std::filesystem;

namespace {

constexpr int kPatienceMs = qrv::test::kFtpPatienceMs;
constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

using qrv::test::Captions;
using qrv::test::EnterPath;
using qrv::test::FtpConsole;
using qrv::test::Names;
using qrv::test::WaitListed;

QRect RowRect(const FtpPane& pane, int row) {
  return pane.list->visualRect(pane.model->index(row, 0));
}

// Clicks the row (with the modifier: adds it to the selection).
void ClickRow(const FtpPane& pane, const QString& caption, Qt::KeyboardModifiers keys = {}) {
  const int row = pane.model->RowOfCaption(caption);
  QVERIFY2(row >= 0, qPrintable(caption));
  pane.list->scrollTo(pane.model->index(row, 0));
  QTest::mouseClick(pane.list->viewport(), Qt::LeftButton, keys, RowRect(pane, row).center());
}

// What the system sends for a double-click: press, release, double-click, release.
void DoubleClickRow(const FtpPane& pane, const QString& caption) {
  const int row = pane.model->RowOfCaption(caption);
  QVERIFY2(row >= 0, qPrintable(caption));
  const QPoint at = RowRect(pane, row).center();
  QTest::mouseClick(pane.list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(pane.list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(pane.list->viewport(), Qt::LeftButton, {}, at);
}

QString SelectedCaption(const FtpPane& pane) {
  const QModelIndexList rows = pane.list->selectionModel()->selectedRows();
  return rows.size() == 1 ? pane.model->CaptionAt(rows.front().row()) : QString();
}

// Presses the button on the row and moves the pointer away with it held: the view's drag
// starts.
void DragRow(const FtpPane& pane, const QString& caption) {
  const int row = pane.model->RowOfCaption(caption);
  QVERIFY2(row >= 0, qPrintable(caption));
  QWidget* viewport = pane.list->viewport();
  const QPoint start = RowRect(pane, row).center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  QPoint at = start;
  for (int step = 1; step <= 3; ++step) {
    at = start + QPoint(step * QApplication::startDragDistance(), 2);
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// Sends what a drop of the data on the pane's list brings: enter, then drop.
bool DropOn(const FtpPane& pane, QMimeData* mime) {
  QWidget* target = pane.list->viewport();
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent dropped(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &dropped);
  return dropped.isAccepted();
}

// The editor of an item's name (F2).
QLineEdit* NameEditor(const FtpPane& pane) {
  for (QLineEdit* edit : pane.list->viewport()->findChildren<QLineEdit*>())
    if (edit->isVisible()) return edit;
  return nullptr;
}

// Answers the next message box with the named object by its button.
void AnswerBox(const char* name, QMessageBox::StandardButton button, QString* text = nullptr) {
  qrv::test::AnswerNextDialog<QMessageBox>([=](QMessageBox* box) {
    QCOMPARE(box->objectName(), QString::fromLatin1(name));
    if (text != nullptr) *text = box->text();
    box->button(button)->click();
  });
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  qrv::testing::WriteFileBytes(path, bytes);
}

}  // namespace

class FtpWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The mode panel's button, a double-click on the entry with the mode checked, /FTP on the
  // command line (own and handed over) and the screen window's modes menu each open a new
  // window, starting at both drive lists.
  void OpensFromEveryPlace() {
    qrv::test::ShellFixture shell;
    FtpConsole ftp({"--screen", "320x200"});
    QVERIFY(ftp.ready);
    auto& main = *ftp.console.window;
    main.show();
    QVERIFY(main.IsModeAvailable(qrv::Mode::kFileTransfer));

    // Not logged on: the mode command logs on first.
    qrv::test::AnswerNextDialog<qrv::gui::TfmPassword>([](qrv::gui::TfmPassword* dialog) {
      QTest::keyClicks(dialog->PasswordEdit(), QStringLiteral("pw"));
      dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    TfmFTP* first = ftp.Open();
    QVERIFY(first != nullptr);
    QVERIFY(ftp.entry->LogedIn);
    QCOMPARE(first->windowTitle(), QStringLiteral("File transfer - Desk"));
    QCOMPARE(first->RemotePane().pathBox->currentText(), QStringLiteral("Computer"));
    QCOMPARE(first->LocalPane().pathBox->currentText(), QStringLiteral("Computer"));
    QCOMPARE(Captions(first->RemotePane()), QStringList{QStringLiteral("C:\\")});
    QCOMPARE(first->RemotePane().model->data(first->RemotePane().model->index(0, 1)).toString(),
             QStringLiteral("Local disk"));
    QVERIFY(Captions(first->LocalPane()).contains(QStringLiteral("/")));
    // The identity: day-month-year-hours-minutes-seconds_ and a number.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}-\\d\\d-\\d\\d-\\d\\d_\\d+$"))
                .match(QString::fromStdString(first->FormUID()))
                .hasMatch());

    // The mode panel's button, double-clicked, starts the mode on the selected entry.
    main.SelectEntries({ftp.entry});
    auto* button = main.Modes()->findChild<QAbstractButton*>(QStringLiteral("btnMode3"));
    QVERIFY(button != nullptr && button->isEnabled());
    QTest::mouseDClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ftp.Windows().size(), std::size_t{2}, kPatienceMs);

    // With the mode checked, a double-click on the entry.
    main.Modes()->SelectMode(qrv::Mode::kFileTransfer);
    QAbstractItemView* view = main.CurrentView();
    const QRect rect = view->visualRect(main.Model().index(main.Model().RowOf(*ftp.entry), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_COMPARE_WITH_TIMEOUT(ftp.Windows().size(), std::size_t{3}, kPatienceMs);

    // The command line of this console, and one handed over by a later console.
    qrv::gui::CommandLineRunner runner(main, *ftp.console.core);
    runner.Run({"/FTP", "NAME:Desk"});
    QTRY_COMPARE_WITH_TIMEOUT(ftp.Windows().size(), std::size_t{4}, kPatienceMs);
    const fs::path runtime = shell.root.Path() / "runtime";
    qrv::gui::SingleInstance running(runtime);
    QCOMPARE(running.ClaimOrHandOver("/opt/quorvane", {}), qrv::gui::SingleInstance::Claim::kFirst);
    running.SetReceiver(
        [&](const std::vector<std::string>& parameters) { runner.Run(parameters); });
    qrv::gui::SingleInstance later(runtime);
    QCOMPARE(later.ClaimOrHandOver("/opt/quorvane", {"/ftp", "NAME:Desk"}),
             qrv::gui::SingleInstance::Claim::kHandedOver);
    QTRY_COMPARE_WITH_TIMEOUT(ftp.Windows().size(), std::size_t{5}, kPatienceMs);

    // The remote screen window's modes menu.
    qrv::gui::RenderModes screens(main);
    main.StartRemoteControl(qrv::Mode::kFullControl, ftp.entry);
    QPointer<qrv::gui::TfmRender> screen =
        qrv::gui::TfmRender::Find(main.Windows(), ftp.entry.get());
    QVERIFY(screen != nullptr);
    Q_EMIT screen->ModesMenu()->aboutToShow();
    auto* item = screen->ModesMenu()->findChild<QAction*>(QStringLiteral("miModeFileTransfer"));
    QVERIFY(item != nullptr && item->isEnabled());
    item->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(ftp.Windows().size(), std::size_t{6}, kPatienceMs);

    // Each window has an identity of its own, and closing one takes it off the list.
    std::set<std::string> identities;
    for (TfmFTP* window : ftp.Windows())
      identities.insert(window->FormUID());
    QCOMPARE(identities.size(), std::size_t{6});
    QPointer<TfmFTP> closing = ftp.Windows().front();
    closing->close();
    QTRY_VERIFY(closing.isNull());
    QCOMPARE(ftp.Windows().size(), std::size_t{5});
    screen->close();
  }

  // Paths typed into the boxes, double-clicks, the keys of the lists and boxes, Up, the root
  // and the selection remembered per folder, on both sides.
  void NavigatesWithKeysAndClicks() {
    FtpConsole ftp;
    QVERIFY(ftp.ready);
    fs::create_directories(ftp.local() / "sub" / "deeper");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
      WriteFile(ftp.local() / name, "x");
    fs::create_directories(ftp.served() / "Docs");
    WriteFile(ftp.served() / "readme.txt", "remote");
    QVERIFY(ftp.LogOn());
    TfmFTP* window = ftp.Open();
    QVERIFY(window != nullptr);
    const FtpPane& local = window->LocalPane();
    const FtpPane& remote = window->RemotePane();

    // Local: a folder typed into the box (without its delimiter); ".." heads the list and
    // folders come first.
    EnterPath(local, QString::fromStdString(ftp.local().string()));
    QCOMPARE(window->LocalPath(), ftp.LocalFolder());
    QCOMPARE(local.pathBox->currentText(), QString::fromStdString(ftp.LocalFolder()));
    QCOMPARE(local.pathBox->itemText(0), QString::fromStdString(ftp.LocalFolder()));
    QCOMPARE(Captions(local), (Names({"..", "sub", "a.txt", "b.txt", "c.txt", "d.txt"})));
    QVERIFY(local.list->hasFocus());

    // The selection is remembered per folder: into "sub" by a double-click, back with
    // Backspace.
    DoubleClickRow(local, QStringLiteral("sub"));
    QCOMPARE(window->LocalPath(), ftp.LocalFolder() + "sub/");
    QCOMPARE(SelectedCaption(local), QStringLiteral(".."));
    // Enter opens the selected folder; Esc goes up again.
    ClickRow(local, QStringLiteral("deeper"));
    QTest::keyClick(local.list, Qt::Key_Return);
    QCOMPARE(window->LocalPath(), ftp.LocalFolder() + "sub/deeper/");
    QTest::keyClick(local.list, Qt::Key_Escape);
    QCOMPARE(window->LocalPath(), ftp.LocalFolder() + "sub/");
    QCOMPARE(SelectedCaption(local), QStringLiteral("deeper"));
    QTest::keyClick(local.list, Qt::Key_Backspace);
    QCOMPARE(window->LocalPath(), ftp.LocalFolder());
    QCOMPARE(SelectedCaption(local), QStringLiteral("sub"));

    // Left moves to the path box, Down back to the list; Ctrl+A selects every item.
    QTest::keyClick(local.list, Qt::Key_Left);
    QVERIFY(local.pathBox->lineEdit()->hasFocus());
    QTest::keyClick(local.pathBox->lineEdit(), Qt::Key_Down);
    QVERIFY(local.list->hasFocus());
    QTest::keyClick(local.list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(local.list->selectionModel()->selectedRows().size(), 6);

    // Ctrl+\ goes to the drive's root, Up there to the drive list, Up in it does nothing.
    QTest::keyClick(local.list, Qt::Key_Backslash, Qt::ControlModifier);
    QCOMPARE(window->LocalPath(), std::string("/"));
    local.actUp->trigger();
    QVERIFY(window->LocalPath().empty() || window->LocalPath() == ":COMPUTER:");
    QCOMPARE(local.pathBox->currentText(), QStringLiteral("Computer"));
    const QStringList drives = Captions(local);
    local.actUp->trigger();
    QCOMPARE(Captions(local), drives);

    // Remote: the drive list, the drive by Enter, a folder by a double-click.
    remote.list->setFocus();
    ClickRow(remote, QStringLiteral("C:\\"));
    QTest::keyClick(remote.list, Qt::Key_Return);
    QVERIFY(WaitListed(remote, "C:\\"));
    QCOMPARE(Captions(remote), (Names({"..", "Docs", "readme.txt"})));
    QCOMPARE(remote.model->data(remote.model->index(2, 2)).toString(), QStringLiteral("6 bytes"));
    ClickRow(remote, QStringLiteral("readme.txt"));
    DoubleClickRow(remote, QStringLiteral("Docs"));
    QVERIFY(WaitListed(remote, "C:\\Docs\\"));
    QCOMPARE(remote.pathBox->currentText(), QStringLiteral("C:\\Docs\\"));
    remote.actUp->trigger();
    QVERIFY(WaitListed(remote, "C:\\"));
    QTRY_COMPARE(SelectedCaption(remote), QStringLiteral("Docs"));
    // Up at the drive's root shows the drive list.
    remote.actUp->trigger();
    QVERIFY(WaitListed(remote, ""));
    QCOMPARE(remote.pathBox->currentText(), QStringLiteral("Computer"));

    // A folder the server cannot list: the warning, and the pane stays where it was.
    EnterPath(remote, QStringLiteral("C:\\Docs"));
    QVERIFY(WaitListed(remote, "C:\\Docs\\"));
    QString warning;
    AnswerBox("dlgFtpListError", QMessageBox::Ok, &warning);
    EnterPath(remote, QStringLiteral("C:\\missing"));
    QTRY_VERIFY_WITH_TIMEOUT(!warning.isEmpty() && !remote.locked, kPatienceMs);
    QCOMPARE(warning, QStringLiteral("Unable to open the folder."));
    QCOMPARE(window->RemotePath(), std::string("C:\\Docs\\"));
    // The root button.
    remote.rootButton->click();
    QVERIFY(WaitListed(remote, "C:\\"));

    // Execute: the console has no remote execute window, so it is offered for this
    // computer's files only.
    auto* execute = window->findChild<QAction*>(QStringLiteral("actRemoteExecute"));
    QVERIFY(execute != nullptr);
    ClickRow(remote, QStringLiteral("readme.txt"));
    QVERIFY(!execute->isEnabled());
    ClickRow(local, Captions(local).front());
    QVERIFY(execute->isEnabled());
  }

  // Sizes compare as 64-bit numbers, folders stay ascending by name in every sort but the
  // name's, and ".." stays first.
  void SortsByTheClickedColumn() {
    FtpConsole ftp;
    QVERIFY(ftp.ready);
    const fs::path folder = ftp.local();
    for (const auto& [name, size] :
         std::vector<std::pair<const char*, std::int64_t>>{{"five.bin", 5 * kGiB},
                                                           {"three.bin", 3 * kGiB},
                                                           {"small.txt", 10},
                                                           {"Mid.doc", 4096}}) {
      { std::ofstream(folder / name); }
      fs::resize_file(folder / name, static_cast<std::uintmax_t>(size));  // sparse
    }
    fs::create_directories(folder / "beta");
    fs::create_directories(folder / "Alpha");
    // Stored settings as an older console may leave them: a sort column of -1 (by name), and
    // column widths with a value that does not read and more values than columns.
    qrv::OptionsStore& options = ftp.console.core->Options();
    options.WriteOption(qrv::kOptFTPSortColumnLocal, qrv::OptionValue(-1));
    options.WriteOption(qrv::kOptFTPLocalColumns,
                        qrv::OptionValue(std::string("140;x;70;90;60;5")));
    QVERIFY(ftp.LogOn());
    TfmFTP* window = ftp.Open();
    QVERIFY(window != nullptr);
    const FtpPane& local = window->LocalPane();
    QHeaderView* header = local.list->header();
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(header->sectionSize(0), 140);
    QCOMPARE(header->sectionSize(2), 70);
    EnterPath(local, QString::fromStdString(ftp.LocalFolder()));
    QCOMPARE(Captions(local),
             (Names({"..", "Alpha", "beta", "five.bin", "Mid.doc", "small.txt", "three.bin"})));
    const auto click = [&](int section) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click(2);  // size, ascending
    QCOMPARE(Captions(local),
             (Names({"..", "Alpha", "beta", "small.txt", "Mid.doc", "three.bin", "five.bin"})));
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(2);  // size, descending: the folders keep their order
    QCOMPARE(Captions(local),
             (Names({"..", "Alpha", "beta", "five.bin", "three.bin", "Mid.doc", "small.txt"})));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(0);  // name, ascending; again: descending, folders too
    click(0);
    QCOMPARE(Captions(local),
             (Names({"..", "beta", "Alpha", "three.bin", "small.txt", "Mid.doc", "five.bin"})));
    QCOMPARE(local.model->data(local.model->index(6, 2)).toString(), QStringLiteral("5.00 GB"));

    // The order is kept for the next window.
    window->close();
    QCOMPARE(ftp.console.core->Options().ReadInt(qrv::kOptFTPSortColumnLocal), 0);
    QCOMPARE(ftp.console.core->Options().ReadBool(qrv::kOptFTPSortDirectionLocal), false);
    const QStringList widths =
        QString::fromStdString(options.ReadText(qrv::kOptFTPLocalColumns)).split(QLatin1Char(';'));
    QCOMPARE(widths.size(), 5);
    QCOMPARE(widths.at(0), QStringLiteral("140"));
  }

  // F5 both ways, F6, F7, F8 and F2 on both sides against the server, each through its copy
  // window or its worker, and the panes refresh afterwards.
  void OperationsOnBothSides() {
    FtpConsole ftp;
    QVERIFY(ftp.ready);
    WriteFile(ftp.local() / "up.txt", "upload me");
    WriteFile(ftp.local() / "move.txt", "move me");
    WriteFile(ftp.served() / "down.txt", "download me");
    QVERIFY(ftp.LogOn());
    TfmFTP* window = ftp.Open();
    QVERIFY(window != nullptr);
    const FtpPane& local = window->LocalPane();
    const FtpPane& remote = window->RemotePane();
    EnterPath(local, QString::fromStdString(ftp.LocalFolder()));
    EnterPath(remote, QStringLiteral("C:\\"));
    QVERIFY(WaitListed(remote, "C:\\"));

    // Nothing selected: the message, and nothing starts.
    local.list->setFocus();
    local.list->clearSelection();
    QString nothing;
    AnswerBox("dlgFtpNothingSelected", QMessageBox::Ok, &nothing);
    QTest::keyClick(local.list, Qt::Key_F5);
    QCOMPARE(nothing,
             QStringLiteral("No files or folders are selected.\nTry to refresh the folder."));

    // F5 from the local pane: an upload; the remote pane shows the file once it is there.
    ClickRow(local, QStringLiteral("up.txt"));
    QTest::keyClick(local.list, Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(remote.model->RowOfCaption(QStringLiteral("up.txt")) >= 0,
                             kPatienceMs);
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.served() / "up.txt"), "upload me");
    QVERIFY(fs::exists(ftp.local() / "up.txt"));

    // F5 from the remote pane: a download.
    QTRY_VERIFY(!remote.locked);
    ClickRow(remote, QStringLiteral("down.txt"));
    QTest::keyClick(remote.list, Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(local.model->RowOfCaption(QStringLiteral("down.txt")) >= 0,
                             kPatienceMs);
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.local() / "down.txt"), "download me");

    // F6 from the local pane: the source goes once it has arrived.
    ClickRow(local, QStringLiteral("move.txt"));
    QTest::keyClick(local.list, Qt::Key_F6);
    QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(ftp.local() / "move.txt"), kPatienceMs);
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.served() / "move.txt"), "move me");

    // F7 on both sides.
    for (const FtpPane* pane : {&local, &remote}) {
      QTRY_VERIFY(!pane->locked);
      pane->list->setFocus();
      qrv::test::AnswerNextDialog<qrv::gui::TfmFTPNewFolder>([](qrv::gui::TfmFTPNewFolder* dialog) {
        QTest::keyClicks(dialog->NameEdit(), QStringLiteral("Made"));
        dialog->CreateButton()->click();
      });
      QTest::keyClick(pane->list, Qt::Key_F7);
      QTRY_VERIFY_WITH_TIMEOUT(pane->model->RowOfCaption(QStringLiteral("Made")) >= 0, kPatienceMs);
    }
    QVERIFY(fs::is_directory(ftp.local() / "Made"));
    QVERIFY(fs::is_directory(ftp.served() / "Made"));

    // F2 on both sides: the name edited in place.
    const auto rename = [&](const FtpPane& pane, const QString& from, const QString& to) {
      QTRY_VERIFY(!pane.locked);
      ClickRow(pane, from);
      QTest::keyClick(pane.list, Qt::Key_F2);
      QLineEdit* editor = NameEditor(pane);
      QVERIFY(editor != nullptr);
      editor->selectAll();
      QTest::keyClicks(editor, to);
      QTest::keyClick(editor, Qt::Key_Return);
      QTRY_VERIFY_WITH_TIMEOUT(pane.model->RowOfCaption(to) >= 0 && !pane.locked, kPatienceMs);
    };
    rename(local, QStringLiteral("down.txt"), QStringLiteral("renamed.txt"));
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.local() / "renamed.txt"), "download me");
    rename(remote, QStringLiteral("up.txt"), QStringLiteral("renamed.txt"));
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.served() / "renamed.txt"), "upload me");
    QVERIFY(!fs::exists(ftp.served() / "up.txt"));

    // F8 on both sides, after the confirmation.
    for (const FtpPane* pane : {&local, &remote}) {
      QTRY_VERIFY(!pane->locked);
      ClickRow(*pane, QStringLiteral("renamed.txt"));
      ClickRow(*pane, QStringLiteral("Made"), Qt::ControlModifier);
      QString question;
      AnswerBox("dlgFtpDeleteConfirmation", QMessageBox::Yes, &question);
      QTest::keyClick(pane->list, Qt::Key_F8);
      QCOMPARE(question, QStringLiteral("Delete the 2 selected items?"));
      QTRY_VERIFY_WITH_TIMEOUT(pane->model->RowOfCaption(QStringLiteral("renamed.txt")) < 0,
                               kPatienceMs);
    }
    QVERIFY(!fs::exists(ftp.local() / "renamed.txt"));
    QVERIFY(!fs::exists(ftp.served() / "renamed.txt"));
    QVERIFY(!fs::exists(ftp.served() / "Made"));
    // No at the question deletes nothing.
    ClickRow(local, QStringLiteral("up.txt"));
    QString one;
    AnswerBox("dlgFtpDeleteConfirmation", QMessageBox::No, &one);
    QTest::keyClick(local.list, Qt::Key_Delete);
    QCOMPARE(one, QStringLiteral("Delete \"up.txt\"?"));
    QTest::qWait(200);
    QVERIFY(fs::exists(ftp.local() / "up.txt"));
  }

  // A rename onto a name that exists: locally it is refused and both files stay; remotely
  // the server refuses, and the window closes after the warning.
  void RenamingOntoAnExistingName() {
    FtpConsole ftp;
    QVERIFY(ftp.ready);
    WriteFile(ftp.local() / "a.txt", "first");
    WriteFile(ftp.local() / "b.txt", "second");
    WriteFile(ftp.served() / "a.txt", "remote first");
    WriteFile(ftp.served() / "b.txt", "remote second");
    QVERIFY(ftp.LogOn());
    QPointer<TfmFTP> window = ftp.Open();
    QVERIFY(window != nullptr);
    const FtpPane& local = window->LocalPane();
    const FtpPane& remote = window->RemotePane();
    EnterPath(local, QString::fromStdString(ftp.LocalFolder()));
    EnterPath(remote, QStringLiteral("C:\\"));
    QVERIFY(WaitListed(remote, "C:\\"));

    const auto rename = [&](const FtpPane& pane) {
      ClickRow(pane, QStringLiteral("a.txt"));
      QTest::keyClick(pane.list, Qt::Key_F2);
      QLineEdit* editor = NameEditor(pane);
      QVERIFY(editor != nullptr);
      editor->selectAll();
      QTest::keyClicks(editor, QStringLiteral("b.txt"));
      QTest::keyClick(editor, Qt::Key_Return);
    };
    QString refusal;
    AnswerBox("dlgFtpError", QMessageBox::Ok, &refusal);
    rename(local);
    QTRY_VERIFY(!refusal.isEmpty());
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.local() / "a.txt"), "first");
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.local() / "b.txt"), "second");
    QTRY_VERIFY(window != nullptr && local.model->RowOfCaption(QStringLiteral("a.txt")) >= 0);

    QString warning;
    AnswerBox("dlgFtpError", QMessageBox::Ok, &warning);
    rename(remote);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kPatienceMs);
    QCOMPARE(warning, QStringLiteral("Cannot connect to the server."));
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.served() / "a.txt"), "remote first");
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.served() / "b.txt"), "remote second");
  }

  // Files dropped from other programs: onto the local pane they are copied into its folder
  // (asking before replacing), onto the remote pane they are uploaded; a drag between the
  // panes copies toward the pane it lands on, and a drag out of the local pane offers file
  // URLs.
  void DropsOnThePanes() {
    FtpConsole ftp;
    QVERIFY(ftp.ready);
    const fs::path outside = ftp.data.Path() / "outside";
    fs::create_directories(outside / "tree");
    WriteFile(outside / "dropped.txt", "new");
    WriteFile(outside / "tree" / "leaf.txt", "leaf");
    WriteFile(ftp.local() / "dropped.txt", "old");
    WriteFile(ftp.local() / "mine.txt", "mine");
    QVERIFY(ftp.LogOn());
    TfmFTP* window = ftp.Open();
    QVERIFY(window != nullptr);
    const FtpPane& local = window->LocalPane();
    const FtpPane& remote = window->RemotePane();

    const auto urls = [](const std::vector<fs::path>& paths) {
      auto* mime = new QMimeData;
      QList<QUrl> list;
      for (const fs::path& path : paths)
        list << QUrl::fromLocalFile(QString::fromStdString(path.string()));
      mime->setUrls(list);
      return std::unique_ptr<QMimeData>(mime);
    };

    // In the drive lists nothing is accepted.
    QVERIFY(!DropOn(local, urls({outside / "dropped.txt"}).get()));
    EnterPath(local, QString::fromStdString(ftp.LocalFolder()));
    EnterPath(remote, QStringLiteral("C:\\"));
    QVERIFY(WaitListed(remote, "C:\\"));

    // Onto the local pane: No keeps the file there, the folder comes with its contents.
    AnswerBox("dlgFtpReplace", QMessageBox::No);
    QVERIFY(DropOn(local, urls({outside / "dropped.txt", outside / "tree"}).get()));
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.local() / "dropped.txt"), "old");
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.local() / "tree" / "leaf.txt"), "leaf");
    QVERIFY(local.model->RowOfCaption(QStringLiteral("tree")) >= 0);
    AnswerBox("dlgFtpReplace", QMessageBox::Yes);
    QVERIFY(DropOn(local, urls({outside / "dropped.txt"}).get()));
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.local() / "dropped.txt"), "new");
    // A file whose name is taken by a folder here is not copied, and the user is told.
    WriteFile(outside / "clash", "file");
    fs::create_directories(ftp.local() / "clash" / "kept");
    QString failure;
    AnswerBox("dlgFtpError", QMessageBox::Ok, &failure);
    QVERIFY(DropOn(local, urls({outside / "clash"}).get()));
    QTRY_VERIFY(!failure.isEmpty());
    QVERIFY(failure.contains(QString::fromStdString((outside / "clash").string())));
    QVERIFY(fs::is_directory(ftp.local() / "clash" / "kept"));

    // Onto the remote pane: an upload.
    QVERIFY(DropOn(remote, urls({outside / "tree"}).get()));
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(ftp.served() / "tree" / "leaf.txt"), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(remote.model->RowOfCaption(QStringLiteral("tree")) >= 0, kPatienceMs);

    // A drag out of the local pane offers the selection as file URLs; dropped on the remote
    // pane it uploads the selection.
    ClickRow(local, QStringLiteral("mine.txt"));
    std::unique_ptr<QMimeData> dragged(
        local.model->mimeData(local.list->selectionModel()->selectedIndexes()));
    QVERIFY(dragged != nullptr);
    QCOMPARE(dragged->urls(), QList<QUrl>{QUrl::fromLocalFile(
                                  QString::fromStdString((ftp.local() / "mine.txt").string()))});
    // Not back onto its own pane.
    QVERIFY(!DropOn(local, dragged.get()));
    QTRY_VERIFY(!remote.locked);
    QVERIFY(DropOn(remote, dragged.get()));
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(ftp.served() / "mine.txt"), kPatienceMs);
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.served() / "mine.txt"), "mine");
  }

  // The hot list from a pane's button and from Ctrl+D: the focused pane's folder is
  // bookmarked, and choosing the bookmark shows it in the pane the list was opened for.
  void HotListBookmarksTheFocusedPanesFolder() {
    FtpConsole ftp;
    QVERIFY(ftp.ready);
    fs::create_directories(ftp.served() / "Docs");
    QVERIFY(ftp.LogOn());
    TfmFTP* window = ftp.Open();
    QVERIFY(window != nullptr);
    const FtpPane& remote = window->RemotePane();
    EnterPath(remote, QStringLiteral("C:\\Docs"));
    QVERIFY(WaitListed(remote, "C:\\Docs\\"));

    // Ctrl+D in the remote list: the menu offers to add the remote folder.
    QTest::keyClick(remote.list, Qt::Key_D, Qt::ControlModifier);
    QMenu* menu = window->HotList().Menu();
    QTRY_VERIFY(menu != nullptr && menu->isVisible());
    auto* add = menu->findChild<QAction*>(QStringLiteral("miAddCurrentDir"));
    QVERIFY(add != nullptr);
    add->trigger();
    menu->close();
    QTRY_VERIFY(window->HotList().CreateDialog() != nullptr &&
                window->HotList().CreateDialog()->isVisible());
    QCOMPARE(window->HotList().CreateDialog()->PathEdit()->text(), QStringLiteral("C:\\Docs\\"));
    window->HotList().CreateDialog()->TitleEdit()->setText(QStringLiteral("Documents"));
    window->HotList().CreateDialog()->OkButton()->click();

    // Elsewhere, the remote pane's button opens the list; the bookmark leads back.
    remote.actUp->trigger();
    QVERIFY(WaitListed(remote, "C:\\"));
    QTest::mouseClick(remote.hotButton, Qt::LeftButton);
    menu = window->HotList().Menu();
    QTRY_VERIFY(menu != nullptr && menu->isVisible());
    auto* bookmark = menu->findChild<QAction*>(QStringLiteral("miBookmark0"));
    QVERIFY(bookmark != nullptr);
    QCOMPARE(bookmark->text().remove(QLatin1Char('&')), QStringLiteral("Documents"));
    bookmark->trigger();
    menu->close();
    QVERIFY(WaitListed(remote, "C:\\Docs\\"));
    QCOMPARE(window->LocalPath(), std::string());
  }

  // A drag out of the remote pane: another program that takes the drop gets the files from a
  // temporary folder; dropped on this window's local pane they are downloaded straight into
  // its folder. The temporary folders go with the window.
  void DragsOutOfTheRemotePane() {
    FtpConsole ftp;
    QVERIFY(ftp.ready);
    WriteFile(ftp.served() / "far.txt", "far away");
    WriteFile(ftp.served() / "near.txt", "close by");
    QVERIFY(ftp.LogOn());
    QPointer<TfmFTP> window = ftp.Open();
    QVERIFY(window != nullptr);
    const FtpPane& local = window->LocalPane();
    const FtpPane& remote = window->RemotePane();
    EnterPath(local, QString::fromStdString(ftp.LocalFolder()));
    EnterPath(remote, QStringLiteral("C:\\"));
    QVERIFY(WaitListed(remote, "C:\\"));

    // Another program asks for the files.
    QList<QUrl> offered;
    window->SetSystemDragRunner([&](QWidget*, QMimeData* mime) {
      offered = mime->urls();
      return offered.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
    });
    ClickRow(remote, QStringLiteral("far.txt"));
    DragRow(remote, QStringLiteral("far.txt"));
    QCOMPARE(offered.size(), 1);
    const std::string fetched = offered.front().toLocalFile().toStdString();
    QCOMPARE(qrv::testing::ReadFileBytes(fetched), "far away");
    QCOMPARE(window->TempFolders().Folders().size(), std::size_t{1});
    QVERIFY(fetched.rfind(window->TempFolders().Folders().front(), 0) == 0);
    QVERIFY(!fs::exists(ftp.local() / "far.txt"));

    // Onto the local pane of this window: into its folder, which then shows the file; the
    // remote pane does not take it back.
    bool remoteTook = true;
    window->SetSystemDragRunner([&](QWidget*, QMimeData* mime) {
      remoteTook = DropOn(remote, mime);
      return DropOn(local, mime) ? Qt::CopyAction : Qt::IgnoreAction;
    });
    QTRY_VERIFY(!remote.locked);
    ClickRow(remote, QStringLiteral("near.txt"));
    DragRow(remote, QStringLiteral("near.txt"));
    QVERIFY(!remoteTook);
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(ftp.local() / "near.txt"), kPatienceMs);
    QCOMPARE(qrv::testing::ReadFileBytes(ftp.local() / "near.txt"), "close by");
    QTRY_VERIFY_WITH_TIMEOUT(local.model->RowOfCaption(QStringLiteral("near.txt")) >= 0,
                             kPatienceMs);
    QCOMPARE(window->TempFolders().Folders().size(), std::size_t{2});
    QVERIFY(qrv::ListFolderEntries(window->TempFolders().Folders().back()).empty());

    const std::vector<std::string> folders = window->TempFolders().Folders();
    window->close();
    QTRY_VERIFY(window.isNull());
    for (const std::string& folder : folders)
      QVERIFY(!fs::exists(folder));
  }

  // Sizes as the lists show them.
  void FormatsSizes() {
    const qrv::gui::FileListTexts texts;
    const QLocale c(QLocale::C);
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {-5, "-5 bytes"},      {0, "0 bytes"},           {1023, "1023 bytes"},
        {1024, "1.00 KB"},     {1536, "1.50 KB"},        {1048576, "1.00 MB"},
        {3 * kGiB, "3.00 GB"}, {1024 * kGiB, "1.00 TB"}, {5 * 1024 * kGiB, "5.00 TB"}};
    for (const auto& [size, text] : cases)
      QCOMPARE(qrv::gui::FormatSize(size, texts, c), QString::fromLatin1(text));
  }
};

QTEST_MAIN(FtpWindowTest)
#include "ftp_window_test.moc"
