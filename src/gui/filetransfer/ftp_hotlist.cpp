// The hot-list menu and its two dialogs.
#include "gui/filetransfer/ftp_hotlist.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "core/addressbook/caption_compare.h"
#include "gui/app/connection_dialog.h"
#include "gui/app/dialog_buttons.h"
#include "gui/app/feature_context.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

// The bookmark menu and its two dialogs, all driven by FtpHotList. Each Popup rebuilds the menu
// from the stored list, and its items call back into AddOrRemove or Configure. FtpHotList holds
// the menu and at most one dialog of each kind through QPointer; the dialogs delete themselves on
// close, which turns those pointers null. Every change reads the stored list again just before
// writing it back, so edits made meanwhile in another window are kept.
constexpr int kTitleColumn = 0;
constexpr int kPathColumn = 1;

// Bookmark texts are held as std::string; fromStdString reads them as UTF-8 and toStdString writes
// UTF-8 back, so texts survive the round trip through the widgets.
QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// The object name lets Button() and the language texts find the button; not being auto-default, a
// focused side button does not take Enter away from the dialog's OK.
QPushButton* NamedButton(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

// A menu item shows "&" as it is, not as an access key.
QString MenuText(const std::string& caption) {
  // For example, a caption "Docs & Data" becomes "Docs && Data", which the menu then draws as
  // "Docs & Data".
  return FromUtf8(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// Both edits start with the given folder path. The named labels and edits exist before
// AcceptLanguage runs at the end, so the language texts can reach every one of them.
TfmFtpCreateBookmark::TfmFtpCreateBookmark(GuiLanguage& language, const QString& path,
                                           QWidget* parent)
    : QDialog(parent), language_(language) {
  setObjectName(QStringLiteral("fmFtpCreateBookmark"));
  setWindowTitle(QStringLiteral("Bookmark"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  title_ = new QLineEdit(path, this);
  title_->setObjectName(QStringLiteral("edTitle"));
  path_ = new QLineEdit(path, this);
  path_->setObjectName(QStringLiteral("edPath"));
  auto* titleLabel = new QLabel(QStringLiteral("Title for menu entry:"), this);
  titleLabel->setObjectName(QStringLiteral("lbTitle"));
  auto* pathLabel = new QLabel(QStringLiteral("Path:"), this);
  pathLabel->setObjectName(QStringLiteral("lbPath"));
  form->addRow(titleLabel, title_);
  form->addRow(pathLabel, path_);
  layout->addLayout(form);
  QDialogButtonBox* buttons = OkCancelButtons(this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  cancel_ = buttons->button(QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(title_, &QLineEdit::textChanged, this, &TfmFtpCreateBookmark::UpdateOk);
  connect(path_, &QLineEdit::textChanged, this, &TfmFtpCreateBookmark::UpdateOk);
  setMinimumWidth(400);
  SetBuddies(this);
  // Called once here because textChanged fires only on later edits; with an empty path, OK starts
  // disabled.
  UpdateOk();
  // With the whole title selected, the first keystroke replaces it.
  title_->selectAll();
  AcceptLanguage();
}

void TfmFtpCreateBookmark::AcceptLanguage() {
  language_.Apply(this);
}

void TfmFtpCreateBookmark::UpdateOk() {
  // Trimming makes a text of only spaces count as blank, so "  " keeps OK disabled.
  ok_->setEnabled(!title_->text().trimmed().isEmpty() && !path_->text().trimmed().isEmpty());
}

// Fills the grid with one row per bookmark in stored order, the caption in the title column and
// the path in the path column; nothing is written until the caller reads Bookmarks() after OK.
TfmFtpManageBookmarks::TfmFtpManageBookmarks(GuiLanguage& language, const FtpBookmarks& bookmarks,
                                             QWidget* parent)
    : QDialog(parent), language_(language) {
  setObjectName(QStringLiteral("fmFtpManageBookmarks"));
  setWindowTitle(QStringLiteral("Configure bookmarks"));
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  grid_ = new QTableWidget(0, 2, this);
  grid_->setObjectName(QStringLiteral("sgBookmarks"));
  grid_->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Path")});
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->verticalHeader()->hide();
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // AnyKeyPressed lets typing on a selected cell start editing it straight away.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  for (const TFtpBookmark& bookmark : bookmarks) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    SetRow(row, FromUtf8(bookmark.FCaption), FromUtf8(bookmark.FPath));
  }
  grid_->setColumnWidth(kTitleColumn, 160);
  // A current cell from the start gives Delete, Edit and the move buttons a target without a
  // click.
  if (grid_->rowCount() > 0) grid_->setCurrentCell(0, kTitleColumn);
  body->addWidget(grid_, 1);
  auto* side = new QVBoxLayout;
  QPushButton* add = NamedButton("btnAdd", "Add", this);
  QPushButton* remove = NamedButton("btnDelete", "Delete", this);
  QPushButton* edit = NamedButton("btnEdit", "Edit", this);
  QPushButton* up = NamedButton("btnMoveUp", "Move up", this);
  QPushButton* down = NamedButton("btnMoveDown", "Move down", this);
  for (QPushButton* button : {add, remove, edit, up, down})
    side->addWidget(button);
  side->addStretch(1);
  body->addLayout(side);
  layout->addLayout(body);
  layout->addWidget(OkCancelButtons(this));
  connect(add, &QPushButton::clicked, this, &TfmFtpManageBookmarks::AddRow);
  connect(remove, &QPushButton::clicked, this, &TfmFtpManageBookmarks::DeleteRow);
  connect(edit, &QPushButton::clicked, this, &TfmFtpManageBookmarks::EditCell);
  connect(up, &QPushButton::clicked, this, [this] { MoveRow(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveRow(1); });
  resize(560, 320);
  AcceptLanguage();
}

void TfmFtpManageBookmarks::AcceptLanguage() {
  language_.Apply(this);
}

// Searches this dialog's descendants by object name, such as "btnMoveUp"; an unknown name gives
// null.
QPushButton* TfmFtpManageBookmarks::Button(const char* objectName) const {
  return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

// Collects the rows in grid order (the order Move up and Move down set), each built path first,
// then title, as TFtpBookmark takes them, before BookmarksFromRows filters them.
FtpBookmarks TfmFtpManageBookmarks::Bookmarks() const {
  FtpBookmarks rows;
  const auto text = [this](int row, int column) {
    const QTableWidgetItem* item = grid_->item(row, column);
    // A cell without an item reads as an empty text rather than failing.
    return item == nullptr ? std::string() : item->text().toStdString();
  };
  for (int row = 0; row < grid_->rowCount(); ++row)
    rows.push_back(TFtpBookmark{text(row, kPathColumn), text(row, kTitleColumn)});
  return BookmarksFromRows(rows);
}

void TfmFtpManageBookmarks::SetRow(int row, const QString& title, const QString& path) {
  grid_->setItem(row, kTitleColumn, new QTableWidgetItem(title));
  grid_->setItem(row, kPathColumn, new QTableWidgetItem(path));
}

// Appends an empty row and opens its title cell for editing. Items are set first so editItem has
// something to open, and the grid takes focus so the editor appears there.
void TfmFtpManageBookmarks::AddRow() {
  const int row = grid_->rowCount();
  grid_->insertRow(row);
  SetRow(row, QString(), QString());
  grid_->setCurrentCell(row, kTitleColumn);
  grid_->setFocus();
  grid_->editItem(grid_->item(row, kTitleColumn));
}

// With no current row nothing happens. The column is kept, and a currentColumn of -1 becomes 0.
// Example: rows 0 to 2, delete row 2, and row min(2, 1) = 1 becomes current; deleting the only row
// leaves no current cell.
void TfmFtpManageBookmarks::DeleteRow() {
  const int row = grid_->currentRow();
  if (row < 0) return;
  const int column = std::max(grid_->currentColumn(), 0);
  grid_->removeRow(row);
  // The row that took the deleted one's place becomes the current one.
  if (grid_->rowCount() > 0) grid_->setCurrentCell(std::min(row, grid_->rowCount() - 1), column);
}

// Opens the editor on the current cell; does nothing when there is none.
void TfmFtpManageBookmarks::EditCell() {
  QTableWidgetItem* item = grid_->currentItem();
  if (item == nullptr) return;
  grid_->setFocus();
  grid_->editItem(item);
}

// Example: with 3 rows, row 0 and step +1 swap rows 0 and 1; row 2 and step +1 gives target 3, out
// of range, so nothing moves.
void TfmFtpManageBookmarks::MoveRow(int step) {
  const int row = grid_->currentRow();
  const int target = row + step;
  if (row < 0 || target < 0 || target >= grid_->rowCount()) return;
  const int column = std::max(grid_->currentColumn(), 0);
  for (int c = 0; c < grid_->columnCount(); ++c) {
    // Both items are taken out of their cells before either is set back, so placing one never
    // replaces the other while it still sits in its cell.
    QTableWidgetItem* moving = grid_->takeItem(row, c);
    QTableWidgetItem* other = grid_->takeItem(target, c);
    grid_->setItem(row, c, other);
    grid_->setItem(target, c, moving);
  }
  grid_->setCurrentCell(target, column);
}

// The menu is a child of parent, so it can be destroyed along with it; QPointer then reads null
// instead of dangling.
FtpHotList::FtpHotList(const FeatureContext& features, QWidget* parent)
    : features_(features), parent_(parent), menu_(new QMenu(parent)) {
  menu_->setObjectName(QStringLiteral("pmHotList"));
}

// Each QPointer is null if its object is already gone (a dialog closed and deleted itself, or the
// parent took it down), so every delete here is of a live object or of null.
FtpHotList::~FtpHotList() {
  // The menu's and the dialogs' handlers refer to this object.
  delete create_.data();
  delete manage_.data();
  delete menu_.data();
}

// A menu still open from an earlier call is hidden and emptied, then refilled with the list as it
// is stored now.
void FtpHotList::Popup(const QPoint& globalPos, const std::string& currentPath, ShowPath showPath) {
  menu_->hide();
  menu_->clear();
  const FtpBookmarks bookmarks = ReadFtpBookmarks(features_.options);
  int index = 0;
  for (const TFtpBookmark& bookmark : bookmarks) {
    QAction* item = menu_->addAction(MenuText(bookmark.FCaption));
    // Items are named miBookmark0, miBookmark1, … in stored order.
    item->setObjectName(QStringLiteral("miBookmark%1").arg(index++));
    item->setToolTip(FromUtf8(bookmark.FPath));
    // The path is copied into the handler, so the item opens the path read at this popup; an empty
    // showPath makes the item do nothing.
    QObject::connect(item, &QAction::triggered, menu_, [showPath, path = bookmark.FPath] {
      if (showPath) showPath(path);
    });
  }
  menu_->addSeparator();
  const GuiLanguage& language = features_.language;
  // The same trimmed path picks the item's text and is the one the item adds or removes, so label
  // and action agree.
  const std::string path = std::string(TrimmedText(currentPath));
  QAction* addRemove = menu_->addAction(language.Text(
      IsBookmarked(bookmarks, path) ? "ftp_main_remove_current_dir" : "ftp_main_add_current_dir"));
  addRemove->setObjectName(QStringLiteral("miAddCurrentDir"));
  // The handlers capture this; the destructor deletes the menu, so they cannot outlive the hot
  // list.
  QObject::connect(addRemove, &QAction::triggered, menu_, [this, path] { AddOrRemove(path); });
  QAction* configure = menu_->addAction(language.Text("ftp_main_configure_bookmarks"));
  configure->setObjectName(QStringLiteral("miConfigureBookmarks"));
  QObject::connect(configure, &QAction::triggered, menu_, [this] { Configure(); });
  menu_->popup(globalPos);
}

// Removal writes the list straight away with no dialog; adding goes through TfmFtpCreateBookmark
// and writes only on OK.
void FtpHotList::AddOrRemove(const std::string& path) {
  // The list is read again: another file manager window may have changed it meanwhile.
  FtpBookmarks bookmarks = ReadFtpBookmarks(features_.options);
  if (IsBookmarked(bookmarks, path)) {
    RemoveFtpBookmarks(bookmarks, path);
    WriteFtpBookmarks(features_.options, bookmarks);
    return;
  }
  // A create dialog still open from an earlier choice is deleted first, so there is never more
  // than one.
  delete create_.data();
  create_ = new TfmFtpCreateBookmark(features_.language, FromUtf8(path), parent_);
  create_->setAttribute(Qt::WA_DeleteOnClose);
  TfmFtpCreateBookmark* dialog = create_;
  // The dialog is the connection's context, so the handler goes with the dialog and its captured
  // pointer is valid whenever it runs. The list is read again on OK so the new bookmark joins the
  // current stored list.
  QObject::connect(dialog, &QDialog::accepted, dialog, [this, dialog] {
    FtpBookmarks current = ReadFtpBookmarks(features_.options);
    AddFtpBookmark(current, dialog->TitleEdit()->text().toStdString(),
                   dialog->PathEdit()->text().toStdString());
    WriteFtpBookmarks(features_.options, current);
  });
  // open() shows the dialog window-modal and returns at once; the result arrives through accepted.
  dialog->open();
}

// Same pattern as the create dialog: any earlier manage dialog is deleted, and on OK the grid's
// whole list replaces the stored one.
void FtpHotList::Configure() {
  delete manage_.data();
  manage_ =
      new TfmFtpManageBookmarks(features_.language, ReadFtpBookmarks(features_.options), parent_);
  manage_->setAttribute(Qt::WA_DeleteOnClose);
  TfmFtpManageBookmarks* dialog = manage_;
  QObject::connect(dialog, &QDialog::accepted, dialog,
                   [this, dialog] { WriteFtpBookmarks(features_.options, dialog->Bookmarks()); });
  dialog->open();
}

}  // namespace qrv::gui
