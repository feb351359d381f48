// The dockable tree of groups.
#include "gui/app/group_tree.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <map>

#include "gui/app/status_pictures.h"

namespace qrv::gui {
namespace {

// The group ID is kept under this role in column 0. The root node never gets it, so reading it
// back from the root gives an empty ID.
constexpr int kGroupIdRole = Qt::UserRole + 1;

// The position of a node among all nodes, counted depth first from the root.
int AbsoluteIndex(QTreeWidgetItem* root, const QTreeWidgetItem* wanted) {
  if (root == nullptr || wanted == nullptr) return -1;
  // The root counts as 0. With the root holding A (which holds A1) and B, A is 1, A1 is 2 and B is
  // 3. The iterator also walks collapsed nodes, so expanding or collapsing a node does not change
  // any position.
  int index = 0;
  QTreeWidgetItemIterator it(root);
  for (; *it != nullptr; ++it, ++index) {
    if (*it == wanted) return index;
  }
  // -1 means "no position", both for a node outside the tree and for a null argument.
  return -1;
}

}  // namespace

GroupTree::GroupTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("tvGroups"));
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  // Renaming starts only from the edit key or from a click on a node that is already selected, not
  // from a double click.
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setIndentation(16);
  setIconSize(QSize(18, 18));
  setUniformRowHeights(true);
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
            // Synchronize and SelectGroup set rebuilding_, so their changes of the current node
            // are not reported. The current node is also null for a moment while clear() empties
            // the tree.
            if (rebuilding_ || current == nullptr || !onGroupChosen) return;
            onGroupChosen(GroupIdOf(current));
          });
  // itemChanged fires for any change to an item's data, not only for an edit by the user.
  // OnItemChanged filters out the rest.
  connect(this, &QTreeWidget::itemChanged, this, &GroupTree::OnItemChanged);
}

std::string GroupTree::GroupIdOf(const QTreeWidgetItem* item) {
  // A null item gives an empty ID, the same as the root, which has no ID data.
  return item == nullptr ? std::string() : item->data(0, kGroupIdRole).toString().toStdString();
}

void GroupTree::Synchronize(const std::vector<GroupPtr>& groups) {
  // The flag stays set for the whole rebuild. Both clear() and setCurrentItem move the current
  // node, and without the flag the lambda above would report a group choice.
  rebuilding_ = true;
  // The position and the ID are read before clear() deletes every node.
  const int selected = AbsoluteIndex(root_, currentItem());
  const QString selectedId =
      currentItem() != nullptr ? currentItem()->data(0, kGroupIdRole).toString() : QString();
  // The nodes the user opened stay open, and the view where it was.
  QSet<QString> expanded;
  for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
    if ((*it)->isExpanded()) expanded.insert((*it)->data(0, kGroupIdRole).toString());
  }
  // The scroll position is restored only at the end, after the expanding and selecting that can
  // scroll the view.
  const int scrolled = verticalScrollBar()->value();
  clear();
  StatusPictures pictures;
  const QIcon folder(pictures.Picture(kPicGroup, 18, false, devicePixelRatioF()));
  // The caption is a single backslash. The root can be selected and dropped on, but it cannot be
  // renamed or dragged.
  root_ = new QTreeWidgetItem(this, QStringList(QStringLiteral("\\")));
  root_->setIcon(0, QIcon(pictures.Picture(kPicUp, 18, false, devicePixelRatioF())));
  root_->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);

  std::map<std::string, QTreeWidgetItem*, std::less<>> items;
  for (const auto& group : groups) {
    // Each node is created unattached, so the second pass can hang it under its parent whatever
    // order the groups come in.
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(group->FCaption)));
    item->setData(0, kGroupIdRole, QString::fromStdString(group->FGroupId));
    item->setIcon(0, folder);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                   Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    // emplace keeps the first node for a repeated ID. Later groups with that ID find this node
    // already placed and are skipped.
    items.emplace(group->FGroupId, item);
  }
  for (const auto& group : groups) {
    QTreeWidgetItem* item = items[group->FGroupId];
    if (item->parent() != nullptr || item->treeWidget() != nullptr) continue;  // a duplicate ID
    auto parent = items.find(group->FParentGroupId);
    // A group whose parent is missing, or that would be its own ancestor, hangs at the top.
    QTreeWidgetItem* under = root_;
    if (parent != items.end() && parent->second != item) {
      // Example: A's parent is B and B's parent is A, in the order A, B. A goes under B, because B
      // is not yet placed. For B, walking up from A reaches B, so B hangs under the root.
      bool loop = false;
      for (QTreeWidgetItem* up = parent->second; up != nullptr; up = up->parent())
        loop = loop || up == item;
      if (!loop) under = parent->second;
    }
    under->addChild(item);
  }
  root_->sortChildren(0, Qt::AscendingOrder);
  QTreeWidgetItemIterator sortAll(root_);
  for (; *sortAll != nullptr; ++sortAll)
    (*sortAll)->sortChildren(0, Qt::AscendingOrder);
  // The root is always open. Other nodes open only if their ID was open before, so new groups
  // start collapsed.
  root_->setExpanded(true);
  for (QTreeWidgetItemIterator it(root_); *it != nullptr; ++it) {
    if (*it != root_ && expanded.contains((*it)->data(0, kGroupIdRole).toString()))
      (*it)->setExpanded(true);
  }
  // The same group again when it still exists, else the node at the same position.
  QTreeWidgetItem* select = selectedId.isEmpty() ? nullptr : ItemOfGroup(selectedId.toStdString());
  // A position of 0 is the root and -1 means nothing was selected. Both end at the root below.
  if (select == nullptr && selected > 0) {
    int index = 0;
    QTreeWidgetItemIterator it(root_);
    for (; *it != nullptr; ++it, ++index) {
      // The count is depth first, as in AbsoluteIndex. If the new tree is shorter than the old
      // position, nothing matches and the root is selected.
      if (index == selected) select = *it;
    }
  }
  if (select == nullptr) select = root_;
  // Every ancestor is opened so the selected node can be seen.
  for (QTreeWidgetItem* up = select->parent(); up != nullptr; up = up->parent())
    up->setExpanded(true);
  setCurrentItem(select);
  verticalScrollBar()->setValue(scrolled);
  rebuilding_ = false;
}

QTreeWidgetItem* GroupTree::ItemOfGroup(const std::string& groupId) const {
  // An empty ID means the top level. Before the first Synchronize, root_ is still null.
  if (groupId.empty() || root_ == nullptr) return root_;
  const QString wanted = QString::fromStdString(groupId);
  QTreeWidgetItemIterator it(root_);
  for (; *it != nullptr; ++it) {
    if ((*it)->data(0, kGroupIdRole).toString() == wanted) return *it;
  }
  // An unknown ID gives null, and SelectGroup then leaves the selection as it is.
  return nullptr;
}

void GroupTree::SelectGroup(const std::string& groupId) {
  QTreeWidgetItem* item = ItemOfGroup(groupId);
  if (item == nullptr) return;
  // The old value is restored afterwards, so a call made during Synchronize leaves the flag set.
  const bool was = rebuilding_;
  rebuilding_ = true;
  for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
    up->setExpanded(true);
  setCurrentItem(item);
  rebuilding_ = was;
}

void GroupTree::OnItemChanged(QTreeWidgetItem* item, int column) {
  // Only edits of a group's caption reach onRename. Changes during a rebuild, changes to other
  // columns and the root are skipped.
  if (rebuilding_ || column != 0 || item == root_ || !onRename) return;
  const std::string groupId = GroupIdOf(item);
  if (groupId.empty()) return;
  onRename(groupId, item->text(0));
}

QStringList GroupTree::mimeTypes() const {
  // There is one format for both connection rows and group nodes, so either can be dragged onto
  // the tree.
  return {QString::fromLatin1(kRowsMimeType)};
}

QMimeData* GroupTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
  DraggedRows rows;
  for (const QTreeWidgetItem* item : items) {
    const std::string id = GroupIdOf(item);
    // A node without an ID adds nothing to the dragged rows.
    if (!id.empty()) rows.groupIds.push_back(id);
  }
  return EncodeDraggedRows(rows);
}

std::string GroupTree::DropTargetAt(const QPoint& viewportPoint) const {
  return GroupIdOf(itemAt(viewportPoint));
}

void GroupTree::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(QLatin1StringView(kRowsMimeType))) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void GroupTree::dragMoveEvent(QDragMoveEvent* event) {
  if (!event->mimeData()->hasFormat(QLatin1StringView(kRowsMimeType))) {
    event->ignore();
    return;
  }
  // The base call runs first. The action and acceptance are then set afterwards, so they do not
  // depend on what the base decided.
  QTreeWidget::dragMoveEvent(event);  // scrolling and the drop indicator
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void GroupTree::dropEvent(QDropEvent* event) {
  const DraggedRows rows = DecodeDraggedRows(event->mimeData());
  const std::string target = DropTargetAt(event->position().toPoint());
  // A drag that ends in a move makes the source view remove the dragged items itself. The tree
  // therefore changes only through the next Synchronize.
  event->setDropAction(Qt::CopyAction);  // nothing for the source view to remove
  event->accept();
  if (onDrop) onDrop(rows, target);
}

Qt::DropActions GroupTree::supportedDropActions() const {
  return Qt::MoveAction | Qt::CopyAction;
}

bool GroupTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (itemFromIndex(index) == root_) return false;  // the top level cannot be renamed
  const bool started = QTreeWidget::edit(index, trigger, event);
  // onEditing(true) is sent only when an editor actually opened. closeEditor always answers it
  // with false.
  if (started && onEditing) onEditing(true);
  return started;
}

void GroupTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTreeWidget::closeEditor(editor, hint);
  if (onEditing) onEditing(false);
}

}  // namespace qrv::gui
