// The main window's commands on entries and groups: adding, editing, deleting, renaming,
// importing and exporting the address book, wake-on-LAN and the language choice.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>

#include "gui/app/connection_dialog.h"
#include "gui/app/console_core.h"
#include "gui/app/group_tree.h"
#include "gui/app/language_dialog.h"
#include "gui/app/main_window.h"
#include "gui/app/mode_panel.h"
#include "gui/discovery/find_servers_window.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

QString AddressBookFilter() {
  return QStringLiteral("Address book (*.xml);;All files (*)");
}

}  // namespace

// While a caption is being edited, this command only ends the edit and starts no mode.
// SetEditing(false) then gives the Delete command its shortcut back.
void TfmMain::OnConnect() {
  if (editing_) {
    // Enter ends the edit of a caption.
    if (QWidget* editor = QApplication::focusWidget()) editor->clearFocus();
    SetEditing(false);
    return;
  }
  // No mode checked: Connect only logs on.
  StartRemoteControl(modes_->SelectedMode());
}

// The action's data holds the mode's action code. A code that ModeFromActionCode does not map to a
// mode starts nothing, and so does a call with no sending action.
void TfmMain::OnModeCommand() {
  if (auto* action = qobject_cast<QAction*>(sender()))
    if (const std::optional<Mode> mode = ModeFromActionCode(action->data().toInt()))
      StartRemoteControl(*mode);
}

// Each selected entry is logged off first, so the mode-less StartRemoteControl that follows makes
// a fresh logon for every selected entry, not only for those that were logged off.
void TfmMain::OnLogon() {
  for (const ConnectionPtr& record : SelectedEntries())
    record->LogOff();
  StartRemoteControl(std::nullopt);
}

void TfmMain::OnLogoff() {
  for (const ConnectionPtr& record : SelectedEntries())
    record->LogOff();
}

// Acts on every entry listed in the current group, selected or not, and passes a default
// LogonRequest to each one.
void TfmMain::OnRefreshStatus() {
  for (const ConnectionPtr& record : ListedEntries())
    record->TryLogin(LogonRequest{});
}

void TfmMain::OnRelogon() {
  AutoLoginVisibleConnections(true, false);
}

// The new entry is filled in before the dialog opens: it is placed in the current group, given the
// caption "--" and the default options. It joins the book through AddConnection only when the
// dialog is accepted.
void TfmMain::OnAdd() {
  TQRVConnectionManager& book = core_.Book();
  ConnectionPtr record = book.NewConnection();
  record->Edit([&](ConnectionSettings& settings) {
    settings.FParentGroupId = book.CurrentGroupId();
    settings.Caption = "--";
    settings.ResetDefaultOptions(core_.Options());
  });
  TfmConnectionOptions dialog(language_, record, book.Connections(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  book.AddConnection(record);
  Save();
  // The list is rebuilt before the entry is selected, because SelectEntries skips any record that
  // has no row yet.
  SynchronizeConnections();
  SelectEntries({record});
}

// When several entries are selected, only the first one is edited.
void TfmMain::OnProperties() {
  const std::vector<ConnectionPtr> selected = SelectedEntries();
  if (selected.empty()) return;
  const ConnectionPtr& record = selected.front();
  TfmConnectionOptions dialog(language_, record, core_.Book().Connections(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  Save();
  core_.Book().UpdateConnectionView(record);
  model_.RefreshAll();
}

// Edits the default options kept in the core. The dialog's result is not checked, and the address
// book is not saved here.
void TfmMain::OnDefaultProperties() {
  TfmConnectionOptions dialog(language_, core_.Options(), this);
  dialog.exec();
}

// No is the default button, so pressing Enter on the question deletes nothing.
bool TfmMain::ConfirmDelete() {
  return QMessageBox::question(this, language_.Text("main_connection_delete_confirm_caption"),
                               language_.Text("main_connection_delete_confirm_text"),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void TfmMain::OnDelete() {
  if (editing_) return;
  std::vector<ListRow> rows = SelectedRows();
  // Only entry rows and group rows can be deleted, so the other kinds of row, such as ".." and
  // titles, are dropped from the selection.
  std::erase_if(rows, [](const ListRow& row) {
    return row.kind != RowKind::kEntry && row.kind != RowKind::kGroup;
  });
  if (rows.empty() || !ConfirmDelete()) return;
  TQRVConnectionManager& book = core_.Book();
  // Rows come sorted by row index, and this loop deletes them from the last selected row to the
  // first.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (row->kind == RowKind::kGroup) book.DeleteGroup(row->group->FGroupId, true);
    if (row->kind == RowKind::kEntry) book.DeleteConnection(row->record->FConnectionID);
  }
  Save();
  SynchronizeGroups();
  SynchronizeConnections();
}

// Uses the current index when it is selected. Otherwise it uses the first selected row, and with
// no selection it does nothing.
void TfmMain::OnRename() {
  QAbstractItemView* view = CurrentView();
  QModelIndex index = view->selectionModel()->currentIndex();
  if (!index.isValid() || !view->selectionModel()->isSelected(index)) {
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    index = rows.first();
  }
  // Editing always starts in column 0. In the details view the current index can sit in another
  // column.
  index = model_.index(index.row(), 0);
  // Rows the model does not mark editable, such as "..", are not renamed.
  if (!(model_.flags(index) & Qt::ItemIsEditable)) return;
  view->setFocus();
  view->edit(index);
  // Marks the edit as running. This takes the Delete shortcut away from the Delete command and
  // makes Connect (Enter) only end the edit.
  SetEditing(true);
}

// The new group is created inside the current group with the translated default caption. Its row
// is then made current and put into caption editing so the user can type its name at once.
void TfmMain::OnAddGroup() {
  TQRVConnectionManager& book = core_.Book();
  auto group = TQRVGroup::Create();
  group->FParentGroupId = book.CurrentGroupId();
  group->FCaption = language_.Text("main_groups_new_group").toStdString();
  book.AddGroup(group);
  SynchronizeGroups();
  SynchronizeConnections();
  Save();
  // The list was rebuilt above, so the new group's row can be found. When it is not found (-1), no
  // rename starts.
  const int row = model_.RowOfGroup(group->FGroupId);
  if (row >= 0) {
    CurrentView()->selectionModel()->setCurrentIndex(
        model_.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    OnRename();
  }
}

void TfmMain::OnDeleteGroup() {
  TQRVConnectionManager& book = core_.Book();
  std::vector<std::string> groups;
  for (const ListRow& row : SelectedRows())
    if (row.kind == RowKind::kGroup) groups.push_back(row.group->FGroupId);
  // With no group row selected, the command targets the current group. At the root (empty id)
  // there is nothing to delete.
  const bool current = groups.empty();
  if (current) {
    if (book.CurrentGroupId().empty()) return;
    groups.push_back(book.CurrentGroupId());
  }
  if (!ConfirmDelete()) return;
  // Before the group is deleted, the current group moves to its parent, or to the root if the
  // group is not found. This keeps the list from being left on a deleted group.
  if (current) {
    const GroupPtr group = book.GetGroupById(groups.front());
    book.SetCurrentGroupId(group ? group->FParentGroupId : std::string());
  }
  for (const std::string& id : groups)
    book.DeleteGroup(id, true);
  Save();
  SynchronizeGroups();
  ChangeCurrentGroup(book.CurrentGroupId());
}

// A selected group row is renamed in place in the list. Otherwise the current group's item is
// edited in the tree, and its dock is shown first. The root cannot be renamed.
void TfmMain::OnRenameGroup() {
  for (const ListRow& row : SelectedRows()) {
    if (row.kind == RowKind::kGroup) {
      OnRename();
      return;
    }
  }
  if (QTreeWidgetItem* item = tree_->ItemOfGroup(core_.Book().CurrentGroupId());
      item != nullptr && !core_.Book().CurrentGroupId().empty()) {
    groupsDock_->show();
    tree_->setFocus();
    tree_->editItem(item, 0);
  }
}

void TfmMain::ImportFile(bool append) {
  const QString path =
      QFileDialog::getOpenFileName(this, QString(), QString(), AddressBookFilter());
  // An empty path means the file dialog was cancelled.
  if (!path.isEmpty()) ImportAddressBook(path, append);
}

void TfmMain::ImportAddressBook(const QString& path, bool append) {
  const AddressBookResult result =
      core_.Book().LoadConnectionsFromFile(path.toStdU16String(), append);
  if (result.status != AddressBookStatus::kLoaded) {
    // The lists are as they were: say why the file was refused.
    QMessageBox::warning(this, language_.Text("warning"),
                         QString::fromStdString(result.description));
    return;
  }
  // After a successful load the current group may no longer exist, for example after a replacing
  // import. The list then falls back to the root.
  Save();
  SynchronizeGroups();
  ChangeCurrentGroup(core_.Book().GetGroupById(core_.Book().CurrentGroupId())
                         ? core_.Book().CurrentGroupId()
                         : std::string());
}

void TfmMain::OnImport() {
  ImportFile(false);
}

void TfmMain::OnMerge() {
  ImportFile(true);
}

void TfmMain::OnExport() {
  const QString path =
      QFileDialog::getSaveFileName(this, QString(), QString(), AddressBookFilter());
  if (path.isEmpty()) return;
  const AddressBookResult result = core_.Book().SaveConnectionsToFile(path.toStdU16String());
  // A successful export shows nothing; only a failure is reported.
  if (result.status != AddressBookStatus::kSaved)
    QMessageBox::warning(this, language_.Text("warning"),
                         QString::fromStdString(result.description));
}

void TfmMain::OnWakeOnLan() {
  for (const ConnectionPtr& record : SelectedEntries())
    record->SendWakeOnLan();
}

void TfmMain::OnLanguage() {
  TfmLanguage dialog(language_, this);
  // A cancelled dialog or an empty choice changes nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) return;
  const std::string name = dialog.Chosen().toStdString();
  if (const LoadResult switched = language_.Switch(name); !switched) {
    QMessageBox::warning(this, language_.Text("error"),
                         QString::fromStdString(switched.description));
    return;
  }
  // The option is written only after Switch succeeds, so a language that failed to load is never
  // stored as the choice.
  core_.Options().WriteOption(kOptLanguage, OptionValue(name));
}

void TfmMain::OnFindServers() {
  // Each call opens a new window; an open one is never reused.
  auto* window = new TfmFindServers(*features_, this);
  window->show();
}

}  // namespace qrv::gui
