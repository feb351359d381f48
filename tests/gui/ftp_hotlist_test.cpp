// The file manager's hot list as the user works it: the menu opened over a window, the current
// folder added through the bookmark dialog and removed again, a bookmark chosen, and the list
// edited in the configuring dialog, which saves on OK only.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <memory>
#include <optional>

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/option_table.h"
#include "core/platform/ansi_code_page.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/filetransfer/ftp_hotlist.h"
#include "shell_fixture.h"

using qrv::gui::FtpHotList;
using qrv::gui::TfmFtpCreateBookmark;
using qrv::gui::TfmFtpManageBookmarks;

namespace {

// A window with a hot list, the options in a folder of the test's own.
class HotListFixture {
 public:
  explicit HotListFixture(bool withOptions = true)
      : context{mainThread, qrv::RouteEnvironment{lookup, codePage}, *shell.guiLanguage, windows,
                withOptions ? shell.options.get() : nullptr} {
    window.resize(400, 300);
    window.show();
    hotList = std::make_unique<FtpHotList>(context, &window);
  }
  ~HotListFixture() {
    hotList.reset();
    mainThread.ShutDown();
  }

  // Opens the menu at the window's corner, as the file manager does for the focused pane.
  QMenu* Open(const std::string& currentPath) {
    hotList->Popup(window.mapToGlobal(QPoint(0, 0)), currentPath,
                   [this](const std::string& path) { shown = path; });
    QMenu* menu = window.findChild<QMenu*>(QStringLiteral("pmHotList"));
    if (menu != nullptr && !QTest::qWaitForWindowExposed(menu)) return nullptr;
    return menu;
  }

  // The menu's items as shown: texts, "-" for a separator.
  static QStringList Items(const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions())
      items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
  }

  static void Choose(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
      if (action->text() != text) continue;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
      return;
    }
    QFAIL(qPrintable(QStringLiteral("no menu item ") + text));
  }

  std::string Stored() const { return shell.options->ReadText(qrv::kOptFtpBookmarks); }
  bool Store(const char* text) {
    return shell.options->WriteOption(qrv::kOptFtpBookmarks, qrv::OptionValue(std::string(text)));
  }

  qrv::test::ShellFixture shell;
  qrv::gui::QtMainThread mainThread;
  qrv::NoConnections lookup;
  qrv::platform::AnsiCodePage codePage;
  qrv::gui::FeatureWindows windows;
  qrv::gui::FeatureContext context;
  QWidget window;
  std::unique_ptr<FtpHotList> hotList;
  std::optional<std::string> shown;
};

const QString kAdd = QStringLiteral("Add current folder");
const QString kRemove = QStringLiteral("Remove current folder");
const QString kConfigure = QStringLiteral("Configure...");

// The editor of the grid's cell being edited.
QLineEdit* CellEditor(TfmFtpManageBookmarks* dialog) {
  // A closed editor lingers, hidden, until it is deleted later.
  for (QLineEdit* editor : dialog->Grid()->viewport()->findChildren<QLineEdit*>())
    if (editor->isVisible()) return editor;
  return nullptr;
}

void ClickCell(TfmFtpManageBookmarks* dialog, int row, int column) {
  QTableWidget* grid = dialog->Grid();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualItemRect(grid->item(row, column)).center());
}

// Types into the open cell editor and ends the edit with the key.
void TypeIntoCell(TfmFtpManageBookmarks* dialog, const QString& text, Qt::Key end) {
  QLineEdit* editor = CellEditor(dialog);
  QVERIFY(editor != nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, end);
}

QStringList Rows(const TfmFtpManageBookmarks* dialog) {
  QStringList rows;
  const QTableWidget* grid = dialog->Grid();
  for (int row = 0; row < grid->rowCount(); ++row) {
    const auto text = [&](int column) {
      return grid->item(row, column) ? grid->item(row, column)->text() : QString();
    };
    rows << text(0) + QStringLiteral(" | ") + text(1);
  }
  return rows;
}

}  // namespace

class FtpHotListTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Adding the current folder twice is impossible: the second time the item removes it,
  // whatever the case and trailing delimiter the folder is given with, and it removes every
  // bookmark of that folder.
  void TheCurrentFolderIsAddedThenRemoved() {
    HotListFixture f;
    QVERIFY(f.shell.started);
    QVERIFY(f.Store("Elsewhere=/srv/other/"));
    QMenu* menu = f.Open(" /home/Ann/Projects ");
    QVERIFY(menu != nullptr);
    QCOMPARE(HotListFixture::Items(menu),
             (QStringList{QStringLiteral("Elsewhere"), QStringLiteral("-"), kAdd, kConfigure}));
    HotListFixture::Choose(menu, kAdd);

    TfmFtpCreateBookmark* dialog = f.hotList->CreateDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Bookmark"));
    QCOMPARE(dialog->TitleEdit()->text(), QStringLiteral("/home/Ann/Projects"));
    QCOMPARE(dialog->PathEdit()->text(), QStringLiteral("/home/Ann/Projects"));
    QVERIFY(dialog->OkButton()->isEnabled());
    // OK only while neither field is blank.
    dialog->TitleEdit()->selectAll();
    QTest::keyClicks(dialog->TitleEdit(), QStringLiteral("   "));
    QVERIFY(!dialog->OkButton()->isEnabled());
    QTest::keyClicks(dialog->TitleEdit(), QStringLiteral("Projects "));
    QVERIFY(dialog->OkButton()->isEnabled());
    dialog->PathEdit()->selectAll();
    QTest::keyClick(dialog->PathEdit(), Qt::Key_Delete);
    QVERIFY(!dialog->OkButton()->isEnabled());
    QTest::keyClicks(dialog->PathEdit(), QStringLiteral("/home/Ann/Projects"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QTRY_VERIFY(f.hotList->CreateDialog() == nullptr);
    QCOMPARE(f.Stored(), std::string("Elsewhere=/srv/other/,Projects=/home/Ann/Projects/"));

    // The same folder, lower case with a delimiter: the item now removes it, and a second
    // bookmark of it written meanwhile (by another window) goes too.
    QVERIFY(f.Store("Elsewhere=/srv/other/,Projects=/home/Ann/Projects/,Again=/HOME/ANN/PROJECTS"));
    menu = f.Open("/home/ann/projects/");
    QVERIFY(menu != nullptr);
    QCOMPARE(HotListFixture::Items(menu),
             (QStringList{QStringLiteral("Elsewhere"), QStringLiteral("Projects"),
                          QStringLiteral("Again"), QStringLiteral("-"), kRemove, kConfigure}));
    HotListFixture::Choose(menu, kRemove);
    QCOMPARE(f.Stored(), std::string("Elsewhere=/srv/other/"));
    QVERIFY(f.hotList->CreateDialog() == nullptr);
    menu = f.Open("/home/Ann/Projects");
    QVERIFY(menu != nullptr);
    QVERIFY(HotListFixture::Items(menu).contains(kAdd));
  }

  void CancellingTheBookmarkDialogAddsNothing() {
    HotListFixture f;
    QMenu* menu = f.Open("C:\\Data");
    QVERIFY(menu != nullptr);
    HotListFixture::Choose(menu, kAdd);
    TfmFtpCreateBookmark* dialog = f.hotList->CreateDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    QTRY_VERIFY(f.hotList->CreateDialog() == nullptr);
    QCOMPARE(f.Stored(), std::string());
  }

  // Each item shows its title ("&" as it is) and hands back its path in the case it was
  // stored with; blank entries of the stored list are not shown.
  void ChoosingABookmarkShowsItsPath() {
    HotListFixture f;
    QVERIFY(f.Store("Logs=/var/Log/,\"R&D=C:\\R&D Share\\\",=/nothing/,\"Blank= \""));
    QMenu* menu = f.Open("/tmp/");
    QVERIFY(menu != nullptr);
    QCOMPARE(HotListFixture::Items(menu),
             (QStringList{QStringLiteral("Logs"), QStringLiteral("R&&D"), QStringLiteral("-"), kAdd,
                          kConfigure}));
    HotListFixture::Choose(menu, QStringLiteral("R&&D"));
    QCOMPARE(f.shown, std::optional<std::string>("C:\\R&D Share\\"));
    menu = f.Open("/tmp/");
    QVERIFY(menu != nullptr);
    HotListFixture::Choose(menu, QStringLiteral("Logs"));
    QCOMPARE(f.shown, std::optional<std::string>("/var/Log/"));
  }

  // Without options the menu is empty but works; nothing is written anywhere.
  void WithoutOptionsNothingIsSaved() {
    HotListFixture f(false);
    QMenu* menu = f.Open("/srv/");
    QVERIFY(menu != nullptr);
    QCOMPARE(HotListFixture::Items(menu), (QStringList{QStringLiteral("-"), kAdd, kConfigure}));
    HotListFixture::Choose(menu, kAdd);
    TfmFtpCreateBookmark* dialog = f.hotList->CreateDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QTRY_VERIFY(f.hotList->CreateDialog() == nullptr);
    QCOMPARE(f.Stored(), std::string());
    QVERIFY(!std::filesystem::exists(f.shell.options->FilePath()));
  }

  // Rows are edited, added, deleted and moved; OK saves them by the rule (blank and repeated
  // folders dropped, case kept), Cancel saves nothing.
  void TheConfiguringDialogSavesOnOkOnly_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
  }
  void TheConfiguringDialogSavesOnOkOnly() {
    QFETCH(bool, ok);
    HotListFixture f;
    const char* stored = "A=/a/,B=/b/,C=/c/";
    QVERIFY(f.Store(stored));
    QMenu* menu = f.Open("/a/");
    QVERIFY(menu != nullptr);
    HotListFixture::Choose(menu, kConfigure);
    TfmFtpManageBookmarks* dialog = f.hotList->ManageDialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Configure bookmarks"));
    QCOMPARE(dialog->Grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Title"));
    QCOMPARE(dialog->Grid()->horizontalHeaderItem(1)->text(), QStringLiteral("Path"));
    QCOMPARE(Rows(dialog), (QStringList{QStringLiteral("A | /a/"), QStringLiteral("B | /b/"),
                                        QStringLiteral("C | /c/")}));

    // C to the top, the current cell going with it; the top row goes no further up.
    ClickCell(dialog, 2, 0);
    for (int i = 0; i < 3; ++i)
      QTest::mouseClick(dialog->Button("btnMoveUp"), Qt::LeftButton);
    QCOMPARE(Rows(dialog), (QStringList{QStringLiteral("C | /c/"), QStringLiteral("A | /a/"),
                                        QStringLiteral("B | /b/")}));
    QCOMPARE(dialog->Grid()->currentRow(), 0);
    // A one down, below B; the last row goes no further down.
    ClickCell(dialog, 1, 1);
    QTest::mouseClick(dialog->Button("btnMoveDown"), Qt::LeftButton);
    QTest::mouseClick(dialog->Button("btnMoveDown"), Qt::LeftButton);
    QCOMPARE(Rows(dialog), (QStringList{QStringLiteral("C | /c/"), QStringLiteral("B | /b/"),
                                        QStringLiteral("A | /a/")}));

    // A's title edited through "Edit", its path typed over with capitals.
    ClickCell(dialog, 2, 0);
    QTest::mouseClick(dialog->Button("btnEdit"), Qt::LeftButton);
    TypeIntoCell(dialog, QStringLiteral("Alpha"), Qt::Key_Tab);
    TypeIntoCell(dialog, QStringLiteral("/Alpha Folder"), Qt::Key_Return);
    QVERIFY(dialog->isVisible());  // Enter in a cell ends the edit, not the dialog

    // Two new rows: one for a new folder, one repeating it in other case.
    QTest::mouseClick(dialog->Button("btnAdd"), Qt::LeftButton);
    TypeIntoCell(dialog, QStringLiteral(" New "), Qt::Key_Tab);
    TypeIntoCell(dialog, QStringLiteral("/srv/New"), Qt::Key_Return);
    QTest::mouseClick(dialog->Button("btnAdd"), Qt::LeftButton);
    TypeIntoCell(dialog, QStringLiteral("Repeat"), Qt::Key_Tab);
    TypeIntoCell(dialog, QStringLiteral("/SRV/NEW/"), Qt::Key_Return);
    // And one left without a path.
    QTest::mouseClick(dialog->Button("btnAdd"), Qt::LeftButton);
    TypeIntoCell(dialog, QStringLiteral("No path"), Qt::Key_Return);

    // B deleted.
    ClickCell(dialog, 1, 0);
    QTest::mouseClick(dialog->Button("btnDelete"), Qt::LeftButton);
    QCOMPARE(Rows(dialog),
             (QStringList{QStringLiteral("C | /c/"), QStringLiteral("Alpha | /Alpha Folder"),
                          QStringLiteral(" New  | /srv/New"), QStringLiteral("Repeat | /SRV/NEW/"),
                          QStringLiteral("No path | ")}));
    QCOMPARE(dialog->Grid()->currentRow(), 1);

    QTest::mouseClick(
        dialog->findChild<QPushButton*>(ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel")),
        Qt::LeftButton);
    QTRY_VERIFY(f.hotList->ManageDialog() == nullptr);
    QCOMPARE(f.Stored(), ok ? std::string("C=/c/,\"Alpha=/Alpha Folder/\",New=/srv/New/")
                            : std::string(stored));

    // The menu shows the list as saved.
    menu = f.Open("/alpha folder");
    QVERIFY(menu != nullptr);
    QCOMPARE(HotListFixture::Items(menu).contains(kRemove), ok);
  }
};

QTEST_MAIN(FtpHotListTest)
#include "ftp_hotlist_test.moc"
