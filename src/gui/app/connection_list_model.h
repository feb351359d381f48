// The rows of the connection list: the up row and the group rows of the current group, its
// entries, and (when grouping is on) a title row before each of the three list groups. The
// model sorts, tells the views the pictures of the chosen list style, renames in place and
// takes drops onto group rows; what a rename or a drop does to the address book is the
// main window's.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/addressbook/group.h"
#include "gui/app/status_pictures.h"

namespace qrv::gui {

// The list styles of option 18.
enum class ListStyle : int { kThumbnails = 0, kLargeIcons = 1, kList = 2, kDetails = 3 };
ListStyle ListStyleFromOption(int value);

enum class RowKind { kTitle, kUp, kGroup, kEntry };

// The list groups of the rows (the entries' come from ComputeEntryStatus).
inline constexpr int kListGroupGroups = 0;

struct ListRow {
  RowKind kind = RowKind::kEntry;
  int listGroup = kListGroupGroups;
  ConnectionPtr record;  // kEntry
  GroupPtr group;        // kGroup
};

// The MIME type of dragged rows: one line per row, "E" and the entry's FConnectionID or "G"
// and the group's FGroupId, separated by a tab.
inline constexpr char kRowsMimeType[] = "application/x-quorvane-rows";

struct DraggedRows {
  std::vector<std::string> connectionIds;
  std::vector<std::string> groupIds;
};
DraggedRows DecodeDraggedRows(const QMimeData* data);
QMimeData* EncodeDraggedRows(const DraggedRows& rows);

class ConnectionListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kColumnCaption = 0, kColumnHost = 1, kColumnAddress = 2, kColumnCount = 3 };
  enum Role {
    kRowKindRole = Qt::UserRole + 1,  // RowKind as int
    kPictureRole,                     // QPixmap for the current style
    kListGroupRole,                   // int
  };

  explicit ConnectionListModel(QObject* parent = nullptr);

  // Replaces the rows: the up row when the current group is not the top level, the child
  // groups, and the entries, sorted by the current order.
  void SetRows(bool upRow, std::vector<GroupPtr> groups, std::vector<ConnectionPtr> records);
  // Redraws one entry's row, moving it to its list group when its state changed it.
  void RefreshRecord(const TQRVConnection& record);
  // Redraws every row (pictures or titles changed).
  void RefreshAll();

  // --- Appearance.
  void SetGrouping(bool on);
  bool Grouping() const { return grouping_; }
  // Titles of list groups 0, 1 and 2.
  void SetGroupTitles(const QStringList& titles);
  void SetStyle(ListStyle style, int thumbnailSize, qreal devicePixelRatio);
  ListStyle Style() const { return style_; }
  int ThumbnailSize() const { return thumbnailSize_; }
  void SetThumbnailsOn(bool on) { thumbnailsOn_ = on; }
  // The latest thumbnail of an entry (by FInternalID), scaled to the thumbnail size as it is
  // shown; a null image forgets it.
  void SetThumbnail(const std::string& internalId, const QImage& image);
  bool HasThumbnail(const std::string& internalId) const;
  // Rescales every thumbnail to the current size (after the size changed).
  void RescaleThumbnails();
  // Column headers of the details view.
  void SetColumnTitles(const QStringList& titles);
  // The row hint of an entry; empty = none.
  std::function<QString(const TQRVConnection&)> hintOf;
  // A caption was edited in place; the handler stores it. Return false to refuse it.
  std::function<bool(const ListRow& row, const QString& caption)> onRename;
  // Rows were dropped onto a group row (the group's ID) or the up row (upRow true).
  std::function<void(const DraggedRows& rows, const ListRow& target)> onDrop;

  // --- Rows.
  const ListRow& RowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  int RowCountAll() const { return static_cast<int>(rows_.size()); }
  int RowOf(const TQRVConnection& record) const;
  int RowOfGroup(const std::string& groupId) const;
  int SortColumn() const { return sortColumn_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  void sort(int column, Qt::SortOrder order) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;

 private:
  // Puts the rows in order and inserts the titles; keeps selection and edits (persistent
  // indexes) on their rows.
  void Arrange();
  std::vector<ListRow> Ordered() const;
  QPixmap PictureOf(const ListRow& row) const;
  QString EntryText(const TQRVConnection& record, int column) const;

  std::vector<ListRow> rows_;
  QHash<const TQRVConnection*, int> recordRows_;
  bool grouping_ = true;
  QStringList groupTitles_;
  QStringList columnTitles_;
  ListStyle style_ = ListStyle::kThumbnails;
  int thumbnailSize_ = 95;
  qreal devicePixelRatio_ = 1.0;
  bool thumbnailsOn_ = true;
  int sortColumn_ = kColumnCaption;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  StatusPictures pictures_;
  QHash<QString, QPixmap> thumbnails_;       // by FInternalID, at the thumbnail size
  QHash<QString, QImage> thumbnailSources_;  // as received, for rescaling
};

}  // namespace qrv::gui
