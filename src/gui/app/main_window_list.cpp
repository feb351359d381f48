// The main window's list and tree: building them from the address book, following the
// entries' state, renaming in place, moving by drag and drop, and the list styles.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>

#include "core/addressbook/entry_status.h"
#include "gui/app/connection_delegate.h"
#include "gui/app/console_core.h"
#include "gui/app/group_tree.h"
#include "gui/app/main_window.h"
#include "gui/app/mode_panel.h"
#include "gui/lang/gui_language.h"
#include "gui/shell/main_window_shell.h"

namespace qrv::gui {

bool TfmMain::Start() {
  TQRVConnectionManager& book = core_.Book();
  const AddressBookResult loaded = book.LoadConnections();
  // Only a damaged or unreadable book stops the start. Every other status carries on with what was
  // loaded.
  if (loaded.status == AddressBookStatus::kDamaged ||
      loaded.status == AddressBookStatus::kUnreadable) {
    QMessageBox::critical(this, language_.Text("error"),
                          QString::fromStdString(UnableToOpenFileMessage(book.FileName())));
    return false;
  }
  book.OnEntryChanged = [this](const ConnectionPtr& record) { OnEntryChanged(record); };
  book.OnListChanged = [this] { OnListChanged(); };
  // A save keeps another program's version of an entry both changed under this caption.
  book.FConflictCaption = [this](const std::string& caption) {
    return language_.Format("main_book_conflict_copy", caption).toStdString();
  };
  // Keeps the "update outdated" command visible only while the book reports outdated servers.
  book.FOnExistsOutdatedServers = [this](bool exists) {
    actions_["actUpdateOutdated"]->setVisible(exists);
  };
  book.FThumbnails = true;
  model_.SetThumbnailsOn(true);
  // The tree is filled before ChangeCurrentGroup runs, so SelectGroup can find the group's item.
  SynchronizeGroups();
  const std::string last = core_.Options().ReadText(kOptLastGroupId);
  // If the stored last group is no longer in the book, the root is opened.
  ChangeCurrentGroup(book.GetGroupById(last) ? last : std::string());
  keepAliveTimer_.start();
  StartThumbnailTimer();
  AutoLoginVisibleConnections(false, false);
  shell_->Start();
  return true;
}

void TfmMain::ChangeCurrentGroup(const std::string& groupId) {
  TQRVConnectionManager& book = core_.Book();
  // An unknown non-empty id is ignored and the group stays as it was. The empty id, meaning the
  // root, is always accepted.
  if (!groupId.empty() && !book.GetGroupById(groupId)) return;
  book.SetCurrentGroupId(groupId);
  tree_->SelectGroup(groupId);
  SynchronizeConnections();
}

void TfmMain::SynchronizeConnections() {
  TQRVConnectionManager& book = core_.Book();
  const std::string& current = book.CurrentGroupId();
  // The selected entries are selected again after the rebuild.
  const std::vector<ConnectionPtr> selected = SelectedEntries();
  // The first argument is true only inside a group, not at the root. SetRows replaces every row,
  // so the selection taken above is the only way it survives.
  model_.SetRows(!current.empty(), book.GetGroupList(current), book.GetConnectionList(current));
  // Records that are no longer listed here are skipped, so they drop out of the selection.
  SelectEntries(selected);
  UpdateStatusLine();
  UpdateCommands();
  actions_["actUpdateOutdated"]->setVisible(book.ExistsOutdatedServers());
}

void TfmMain::SynchronizeGroups() {
  tree_->Synchronize(core_.Book().Groups());
}

void TfmMain::OnEntryChanged(const ConnectionPtr& record) {
  // Refreshes only this entry's row; the list is not rebuilt.
  model_.RefreshRecord(*record);
  UpdateStatusLine();
}

void TfmMain::OnListChanged() {
  // A command that deletes many entries changes the lists many times: one rebuild after it.
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is cleared before the rebuild, so a change made during the rebuild schedules
        // another one. For example, deleting 20 entries causes 20 calls but only one rebuild. The
        // current group is checked again because it may have been deleted.
        rebuildPending_ = false;
        SynchronizeGroups();
        ChangeCurrentGroup(core_.Book().GetGroupById(core_.Book().CurrentGroupId())
                               ? core_.Book().CurrentGroupId()
                               : std::string());
      },
      Qt::QueuedConnection);
}

// Group rows and other non-entry rows are skipped, so only entries are returned, in row order.
std::vector<ConnectionPtr> TfmMain::ListedEntries() const {
  std::vector<ConnectionPtr> entries;
  for (int row = 0; row < model_.RowCountAll(); ++row) {
    if (model_.RowAt(row).kind == RowKind::kEntry) entries.push_back(model_.RowAt(row).record);
  }
  return entries;
}

// Reads the icon view's selection model for both list styles.
std::vector<ListRow> TfmMain::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : iconView_->selectionModel()->selectedIndexes())
    rows.push_back(index.row());
  // selectedIndexes returns one index per selected cell. With 3 columns, row 5 appears 3 times;
  // sorting and removing duplicates leaves it once, and the rows end up in ascending order.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<ListRow> result;
  for (int row : rows)
    result.push_back(model_.RowAt(row));
  return result;
}

std::vector<ConnectionPtr> TfmMain::SelectedEntries() const {
  std::vector<ConnectionPtr> entries;
  for (const ListRow& row : SelectedRows())
    if (row.kind == RowKind::kEntry) entries.push_back(row.record);
  return entries;
}

// Each record's row is selected across every column, from 0 to kColumnCount - 1. Records with no
// row are skipped.
void TfmMain::SelectEntries(const std::vector<ConnectionPtr>& records) {
  QItemSelection selection;
  for (const ConnectionPtr& record : records) {
    const int row = model_.RowOf(*record);
    if (row >= 0)
      selection.select(model_.index(row, 0),
                       model_.index(row, ConnectionListModel::kColumnCount - 1));
  }
  // ClearAndSelect drops the earlier selection, so an empty list of records clears the selection.
  iconView_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (!records.empty()) {
    const int row = model_.RowOf(*records.front());
    // The first record becomes the current row. NoUpdate moves the current index without changing
    // the selection just made.
    if (row >= 0)
      iconView_->selectionModel()->setCurrentIndex(model_.index(row, 0),
                                                   QItemSelectionModel::NoUpdate);
  }
}

QAbstractItemView* TfmMain::CurrentView() const {
  return model_.Style() == ListStyle::kDetails ? static_cast<QAbstractItemView*>(detailsView_)
                                               : static_cast<QAbstractItemView*>(iconView_);
}

// The style is stored in the options and applied with the thumbnail size it already has. The
// thumbnail timer is then started again for the new style.
void TfmMain::SetListStyle(ListStyle style) {
  core_.Options().WriteOption(kOptListStyle, OptionValue(static_cast<int>(style)));
  model_.SetStyle(style, model_.ThumbnailSize(), devicePixelRatioF());
  ApplyStyle();
  StartThumbnailTimer();
}

void TfmMain::ApplyStyle() {
  const ListStyle style = model_.Style();
  // styleActions_ is indexed by the style's integer value, and it has room for 4 styles.
  styleActions_[static_cast<int>(style)]->setChecked(true);
  // The details style only switches the stack to the tree view. Every other setting below applies
  // to the list view.
  if (style == ListStyle::kDetails) {
    stack_->setCurrentWidget(detailsView_);
    return;
  }
  iconView_->setViewMode(style == ListStyle::kList ? QListView::ListMode : QListView::IconMode);
  iconView_->setMovement(QListView::Static);
  iconView_->setFlow(QListView::LeftToRight);
  iconView_->setWrapping(true);
  iconView_->setResizeMode(QListView::Adjust);
  // List style packs rows 1 pixel apart, while icon styles leave 4 pixels between tiles.
  iconView_->setSpacing(style == ListStyle::kList ? 1 : 4);
  iconView_->setDragDropMode(QAbstractItemView::DragDrop);
  // A static list view has its viewport refuse drops; rows dropped on a group's tile or on
  // ".." must land.
  iconView_->viewport()->setAcceptDrops(true);
  stack_->setCurrentWidget(iconView_);
  iconView_->doItemsLayout();
}

void TfmMain::ReBuildAvatars() {
  // A stored size outside the panel's limits is pulled back to the nearest limit before it reaches
  // the panel and the model.
  const int size = std::clamp(core_.Options().ReadInt(kOptAvatarSize), ModePanel::kMinThumbnailSize,
                              ModePanel::kMaxThumbnailSize);
  modes_->SetThumbnailSize(size);
  model_.SetStyle(model_.Style(), size, devicePixelRatioF());
  iconView_->doItemsLayout();
}

void TfmMain::OnStyleChosen() {
  if (auto* action = qobject_cast<QAction*>(sender()))
    SetListStyle(static_cast<ListStyle>(action->data().toInt()));
}

void TfmMain::OnGroupView() {
  // The checked state of the group-view action is stored in the options and passed to the model.
  const bool on = actions_["actGroupView"]->isChecked();
  core_.Options().WriteOption(kOptGroupView, OptionValue(on));
  model_.SetGrouping(on);
  iconView_->doItemsLayout();
}

// Builds the hint from the host name line and the double-click line. A line about video overlay is
// added when that flag is set, and a line asking for an upgrade when the server is outdated.
QString TfmMain::HintOf(const TQRVConnection& record) const {
  QString hint = language_.Text("main_connenection_list_info_tip_host_name") +
                 QString::fromStdString(record.Settings()->PeerHost);
  hint += QLatin1Char('\n') + language_.Text("main_connenection_list_info_tip_double_click");
  if ((record.Settings()->Flags() & kFlagVideoOverlay) != 0)
    hint += QLatin1Char('\n') + language_.Text("main_connenection_list_info_tip_overlay");
  if (IsOutdatedServer(record))
    hint += QLatin1Char('\n') + language_.Text("main_connenection_list_info_tip_need_upgrade");
  return hint;
}

bool TfmMain::RenameRow(const ListRow& row, const QString& caption) {
  // A caption that is empty after trimming is refused, and the old caption stays. Only entry rows
  // and group rows can be renamed.
  const std::string text = caption.trimmed().toStdString();
  if (text.empty()) return false;
  if (row.kind == RowKind::kEntry) {
    row.record->Edit([&](ConnectionSettings& settings) { settings.Caption = text; });
  } else if (row.kind == RowKind::kGroup) {
    row.group->FCaption = text;
  } else {
    return false;
  }
  // The tree is rebuilt because it shows group captions too.
  SynchronizeGroups();
  Save();
  return true;
}

bool TfmMain::RenameGroup(const std::string& groupId, const QString& caption) {
  GroupPtr group = core_.Book().GetGroupById(groupId);
  const std::string text = caption.trimmed().toStdString();
  // Covers a group that no longer exists and a blank caption; both return false.
  if (!group || text.empty()) {
    // The tree shows the caption as it was.
    QMetaObject::invokeMethod(
        this, [this] { SynchronizeGroups(); }, Qt::QueuedConnection);
    return false;
  }
  group->FCaption = text;
  Save();
  // The rebuild is queued to run after this call returns, not inside it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        SynchronizeGroups();
        SynchronizeConnections();
      },
      Qt::QueuedConnection);
  return true;
}

void TfmMain::MoveRows(const DraggedRows& rows, const std::string& targetGroupId) {
  TQRVConnectionManager& book = core_.Book();
  // An unknown target group stops the whole move. An empty target id means the root.
  if (!targetGroupId.empty() && !book.GetGroupById(targetGroupId)) return;
  bool moved = false;
  for (const std::string& id : rows.connectionIds) {
    // Ids that no longer match an entry are skipped. An entry that is already in the target still
    // counts as moved.
    if (ConnectionPtr record = book.ConnectionById(id)) {
      record->Edit([&](ConnectionSettings& settings) { settings.FParentGroupId = targetGroupId; });
      moved = true;
    }
  }
  for (const std::string& id : rows.groupIds) {
    GroupPtr group = book.GetGroupById(id);
    // A group dropped on itself is skipped.
    if (!group || group->FGroupId == targetGroupId) continue;
    // Never into the group's own subtree: the tree would lose it.
    if (!targetGroupId.empty() && book.IsChildGroup(group->FGroupId, targetGroupId)) continue;
    group->FParentGroupId = targetGroupId;
    moved = true;
  }
  if (!moved) return;
  // The drop's view is still inside its drop handling: rebuild after it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        SynchronizeGroups();
        SynchronizeConnections();
        Save();
      },
      Qt::QueuedConnection);
}

void TfmMain::OnDropOnRow(const DraggedRows& rows, const ListRow& target) {
  TQRVConnectionManager& book = core_.Book();
  std::string targetGroupId;
  // A drop on a group's tile moves the rows into that group. A drop on ".." moves them to the
  // current group's parent, or to the root if the current group is not found. Drops on any other
  // row are ignored.
  if (target.kind == RowKind::kGroup) {
    targetGroupId = target.group->FGroupId;
  } else if (target.kind == RowKind::kUp) {
    const GroupPtr current = book.GetGroupById(book.CurrentGroupId());
    targetGroupId = current ? current->FParentGroupId : std::string();
  } else {
    return;
  }
  MoveRows(rows, targetGroupId);
}

// ".." opens the parent group, a group row opens that group, and an entry runs the Connect
// command.
void TfmMain::OnActivated(const QModelIndex& index) {
  if (!index.isValid()) return;
  const ListRow row = model_.RowAt(index.row());
  switch (row.kind) {
    case RowKind::kUp: {
      const GroupPtr current = core_.Book().GetGroupById(core_.Book().CurrentGroupId());
      ChangeCurrentGroup(current ? current->FParentGroupId : std::string());
      break;
    }
    case RowKind::kGroup:
      ChangeCurrentGroup(row.group->FGroupId);
      break;
    case RowKind::kEntry:
      OnConnect();
      break;
    case RowKind::kTitle:
      break;
  }
}

void TfmMain::SetEditing(bool editing) {
  editing_ = editing;
  // While a caption is edited the Delete key edits the text instead of deleting rows.
  actions_["actDelete"]->setShortcut(editing ? QKeySequence() : QKeySequence(QKeySequence::Delete));
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
  // While a caption is being edited, the current view's focus-out is passed on without the base
  // class's filtering.
  if (event->type() == QEvent::FocusOut && editing_ && watched == CurrentView()) return false;
  return QMainWindow::eventFilter(watched, event);
}

void TfmMain::ShowContextMenu(const QPoint& position) {
  QMenu menu(this);
  menu.addAction(actions_["actConnect"]);
  QMenu* modes = menu.addMenu(actions_["actConnect"]->text());
  // The modes submenu takes its title from the main menu's "miModes" menu.
  modes->setTitle(findChild<QMenu*>(QStringLiteral("miModes"))->title());
  for (const auto& [code, action] : modeActions_)
    modes->addAction(action);
  menu.addSeparator();
  for (const char* name : {"actLogon", "actLogoff", "actRefreshStatus"})
    menu.addAction(actions_[name]);
  menu.addSeparator();
  for (const char* name : {"actProperties", "actRename", "actDelete"})
    menu.addAction(actions_[name]);
  menu.addSeparator();
  menu.addAction(actions_["actAdd"]);
  menu.addAction(actions_["actAddGroup"]);
  // The position is in the view's viewport coordinates and is mapped to the screen for the menu.
  menu.exec(CurrentView()->viewport()->mapToGlobal(position));
}

void TfmMain::UpdateCommands() {
  const std::vector<ListRow> rows = SelectedRows();
  // Entry commands need at least one entry. Delete and rename accept any entry or group. Connect
  // only needs some row to be selected, even "..".
  const bool anyEntry = std::any_of(rows.begin(), rows.end(),
                                    [](const ListRow& r) { return r.kind == RowKind::kEntry; });
  const bool anyRow = std::any_of(rows.begin(), rows.end(), [](const ListRow& r) {
    return r.kind == RowKind::kEntry || r.kind == RowKind::kGroup;
  });
  for (const char* name : {"actLogon", "actLogoff", "actProperties", "actWakeOnLan"})
    actions_[name]->setEnabled(anyEntry);
  actions_["actDelete"]->setEnabled(anyRow);
  actions_["actRename"]->setEnabled(anyRow);
  actions_["actConnect"]->setEnabled(!rows.empty());
  // Group commands are enabled inside a group, or at the root when a group row is selected. Rename
  // Group follows whatever Delete Group gets.
  actions_["actDeleteGroup"]->setEnabled(
      !core_.Book().CurrentGroupId().empty() ||
      std::any_of(rows.begin(), rows.end(),
                  [](const ListRow& r) { return r.kind == RowKind::kGroup; }));
  actions_["actRenameGroup"]->setEnabled(actions_["actDeleteGroup"]->isEnabled());
}

bool TfmMain::Save(SaveMoment moment) {
  const bool closing = moment == SaveMoment::kClosing;
  // Loops until the book is saved or the user stops trying. Retry tries again, "Close without
  // saving" returns true, and any other button returns false.
  for (;;) {
    const AddressBookResult saved = core_.Book().SaveConnections();
    if (saved.status == AddressBookStatus::kSaved) return true;
    QMessageBox box(
        QMessageBox::Warning, language_.Text("main_save_failed_caption"),
        language_.Format(closing ? "main_save_failed_close_text" : "main_save_failed_text",
                         saved.description),
        QMessageBox::Retry | QMessageBox::Cancel, this);
    QPushButton* discard = nullptr;
    if (closing) {
      discard =
          box.addButton(language_.Text("main_save_failed_discard"), QMessageBox::DestructiveRole);
      discard->setObjectName(QStringLiteral("btnCloseWithoutSaving"));
    }
    box.setDefaultButton(QMessageBox::Retry);
    box.exec();
    if (discard != nullptr && box.clickedButton() == discard) return true;
    if (box.clickedButton() != box.button(QMessageBox::Retry)) return false;
  }
}

}  // namespace qrv::gui
