// The dockable tree of groups: the root "\" for the top level and the groups under their
// parents. Rows of the connection list and groups of the tree can be dropped on its nodes;
// what a drop or a rename does to the address book is the main window's.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/addressbook/group.h"
#include "gui/app/connection_list_model.h"

namespace qrv::gui {

class GroupTree final : public QTreeWidget {
  Q_OBJECT

 public:
  explicit GroupTree(QWidget* parent = nullptr);

  // Rebuilds the nodes from the groups: the root, then every group under its parent
  // (groups whose parent is missing hang under the root), sorted, the root expanded; the
  // node at the same position as before is selected again. Selection changes made while it
  // runs are not reported (Rebuilding() is true).
  void Synchronize(const std::vector<GroupPtr>& groups);
  bool Rebuilding() const { return rebuilding_; }

  // Selects the node of the group (the root for the empty ID) without reporting it.
  void SelectGroup(const std::string& groupId);
  // The group ID of a node; empty for the root.
  static std::string GroupIdOf(const QTreeWidgetItem* item);
  QTreeWidgetItem* ItemOfGroup(const std::string& groupId) const;

  // The user chose a node.
  std::function<void(const std::string& groupId)> onGroupChosen;
  // Rows were dropped on a node (the empty ID: the root or empty space, the top level).
  std::function<void(const DraggedRows& rows, const std::string& targetGroupId)> onDrop;
  // A group node was renamed in place; return false to refuse the text.
  std::function<bool(const std::string& groupId, const QString& caption)> onRename;
  // Told when a caption edit starts (true) and ends (false).
  std::function<void(bool editing)> onEditing;

  // What a drop at the point would target: the node's group, or the top level.
  std::string DropTargetAt(const QPoint& viewportPoint) const;

 protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  Qt::DropActions supportedDropActions() const override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  void OnItemChanged(QTreeWidgetItem* item, int column);
  QTreeWidgetItem* root_ = nullptr;
  bool rebuilding_ = false;
};

}  // namespace qrv::gui
