// The rows of the connection list.
#include "gui/app/connection_list_model.h"

#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "core/addressbook/entry_status.h"

namespace qrv::gui {
namespace {

// Identifiers and captions are held as UTF-8 std::string in the core; every conversion to Qt text
// goes through here so the encoding is handled in one place.
QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Pictures of the styles other than thumbnails: 32 (large icons) and 16 (list, details).
constexpr int kLargeIconSize = 40;
// Both sizes include room around the 32- and 16-pixel pictures; PictureOf chooses between them and
// the thumbnail size by the list style.
constexpr int kSmallIconSize = 18;

// A key that sorts names as people read them: letters without regard to case, and runs of
// digits by their value ("PC-2" before "PC-10").
QString NaturalKey(const QString& text) {
  constexpr int kDigits = 12;  // longer numbers compare by their first twelve digits' padding
  QString key;
  key.reserve(text.size() + 8);
  // Each run of digits is padded on the left with zeros to twelve places, and other characters are
  // case-folded, so a plain string compare gives natural order: "PC-2" becomes "pc-000000000002"
  // and "PC-10" becomes "pc-000000000010", which sorts after it.
  for (qsizetype i = 0; i < text.size();) {
    if (text[i].isDigit()) {
      qsizetype end = i;
      while (end < text.size() && text[end].isDigit())
        ++end;
      const QString digits = text.mid(i, end - i);
      // A run of twelve or more digits gets no zeros, since max clamps the padding count at 0.
      key += QString(std::max<qsizetype>(0, kDigits - digits.size()), QLatin1Char('0')) + digits;
      i = end;
    } else {
      key += text[i].toCaseFolded();
      ++i;
    }
  }
  return key;
}

}  // namespace

// The stored option maps 1, 2 and 3 to large icons, list and details; 0 and any unknown value fall
// back to thumbnails.
ListStyle ListStyleFromOption(int value) {
  switch (value) {
    case 1:
      return ListStyle::kLargeIcons;
    case 2:
      return ListStyle::kList;
    case 3:
      return ListStyle::kDetails;
    default:
      return ListStyle::kThumbnails;
  }
}

// Reads the lines that EncodeDraggedRows writes, "E\t<id>" for an entry and "G\t<id>" for a group.
// A line is used only when its tab is the second character, so empty trailing lines and lines with
// a tag longer than one letter are skipped. Lines with any other tag letter are dropped silently.
// Missing or foreign data gives empty lists.
DraggedRows DecodeDraggedRows(const QMimeData* data) {
  DraggedRows rows;
  if (data == nullptr || !data->hasFormat(QLatin1StringView(kRowsMimeType))) return rows;
  const QList<QByteArray> lines = data->data(QLatin1StringView(kRowsMimeType)).split('\n');
  for (const QByteArray& line : lines) {
    const qsizetype tab = line.indexOf('\t');
    if (tab != 1) continue;
    std::string id = line.mid(2).toStdString();
    if (line.at(0) == 'E') rows.connectionIds.push_back(std::move(id));
    if (line.at(0) == 'G') rows.groupIds.push_back(std::move(id));
  }
  return rows;
}

// Entry ids come first and group ids second, one per line, each line ending with a newline. The
// caller takes ownership of the returned QMimeData.
QMimeData* EncodeDraggedRows(const DraggedRows& rows) {
  QByteArray bytes;
  for (const auto& id : rows.connectionIds)
    bytes += "E\t" + QByteArray::fromStdString(id) + '\n';
  for (const auto& id : rows.groupIds)
    bytes += "G\t" + QByteArray::fromStdString(id) + '\n';
  auto* data = new QMimeData;
  data->setData(QLatin1StringView(kRowsMimeType), bytes);
  return data;
}

// English defaults until SetGroupTitles and SetColumnTitles replace them. groupTitles_ is indexed
// by list group, so its order must follow the list-group values; columnTitles_ is indexed by
// column.
ConnectionListModel::ConnectionListModel(QObject* parent) : QAbstractTableModel(parent) {
  groupTitles_ = {QStringLiteral("Groups"), QStringLiteral("Logged on"),
                  QStringLiteral("Other computers")};
  columnTitles_ = {QStringLiteral("Name"), QStringLiteral("Host"), QStringLiteral("Address")};
}

// Replaces every row and resets the model. Entries start with a provisional list group, and
// Ordered then assigns the real one, sorts the rows and adds titles. recordRows_ is rebuilt
// afterwards because RowOf looks entries up in it by record address.
void ConnectionListModel::SetRows(bool upRow, std::vector<GroupPtr> groups,
                                  std::vector<ConnectionPtr> records) {
  beginResetModel();
  rows_.clear();
  rows_.reserve(records.size() + groups.size() + 4);
  if (upRow) rows_.push_back({RowKind::kUp, kListGroupGroups, nullptr, nullptr});
  for (auto& group : groups)
    rows_.push_back({RowKind::kGroup, kListGroupGroups, nullptr, std::move(group)});
  for (auto& record : records)
    rows_.push_back({RowKind::kEntry, kListGroupOthers, std::move(record), nullptr});
  rows_ = Ordered();
  recordRows_.clear();
  for (int i = 0; i < RowCountAll(); ++i) {
    if (rows_[static_cast<std::size_t>(i)].record)
      recordRows_.insert(rows_[static_cast<std::size_t>(i)].record.get(), i);
  }
  endResetModel();
}

std::vector<ListRow> ConnectionListModel::Ordered() const {
  // Entries take their list group from their state now; the titles are made again.
  struct Keyed {
    ListRow row;
    QString key;
  };
  std::vector<ListRow> up;
  std::vector<Keyed> groups;
  std::vector<Keyed> entries;
  for (const ListRow& row : rows_) {
    switch (row.kind) {
      // Old title rows are dropped here; the title lambda below adds them again from the new
      // order.
      case RowKind::kTitle:
        break;
      case RowKind::kUp:
        up.push_back(row);
        break;
      case RowKind::kGroup:
        // Groups are always sorted by caption, whatever the sort column.
        groups.push_back({row, NaturalKey(FromUtf8(row.group->FCaption))});
        break;
      case RowKind::kEntry: {
        ListRow entry = row;
        entry.listGroup = ComputeEntryStatus(EntryStateOf(*row.record), thumbnailsOn_).listGroup;
        entries.push_back({entry, NaturalKey(EntryText(*row.record, sortColumn_))});
        break;
      }
    }
  }
  // Descending order only reverses the key comparison; with grouping on, list groups keep
  // ascending order. Equal keys compare false, so stable_sort keeps their previous order.
  const bool descending = sortOrder_ == Qt::DescendingOrder;
  auto byKey = [descending](const Keyed& a, const Keyed& b) {
    const int order = a.key.compare(b.key);
    if (order == 0) return false;
    return descending ? order > 0 : order < 0;
  };
  std::stable_sort(groups.begin(), groups.end(), byKey);
  std::stable_sort(entries.begin(), entries.end(), [&](const Keyed& a, const Keyed& b) {
    if (grouping_ && a.row.listGroup != b.row.listGroup) return a.row.listGroup < b.row.listGroup;
    return byKey(a, b);
  });

  std::vector<ListRow> ordered;
  ordered.reserve(rows_.size() + 3);
  // Starting at -1 makes sure the first row gets a title. A title is pushed only when grouping is
  // on and the list group differs from the previous row's, so the up row and the groups share one
  // Groups title.
  int lastGroup = -1;
  auto title = [&](int listGroup) {
    if (grouping_ && listGroup != lastGroup) {
      ordered.push_back({RowKind::kTitle, listGroup, nullptr, nullptr});
      lastGroup = listGroup;
    }
  };
  for (ListRow& row : up) {
    title(kListGroupGroups);
    ordered.push_back(std::move(row));
  }
  for (Keyed& group : groups) {
    title(kListGroupGroups);
    ordered.push_back(std::move(group.row));
  }
  for (Keyed& entry : entries) {
    title(entry.row.listGroup);
    ordered.push_back(std::move(entry.row));
  }
  return ordered;
}

// Reorders the rows in place without a reset, so selection and current index survive. Each
// persistent index is moved to the new row holding the same record or group. Title rows have no
// identity, so indexes on them become invalid.
void ConnectionListModel::Arrange() {
  Q_EMIT layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  // Where each persistent index's row goes: found again by the row's identity.
  std::vector<ListRow> oldRows = rows_;
  rows_ = Ordered();
  recordRows_.clear();
  QHash<const void*, int> newRows;
  for (int i = 0; i < RowCountAll(); ++i) {
    const ListRow& row = rows_[static_cast<std::size_t>(i)];
    if (row.record) recordRows_.insert(row.record.get(), i);
    const void* identity = row.record  ? static_cast<const void*>(row.record.get())
                           : row.group ? static_cast<const void*>(row.group.get())
                                       : nullptr;
    if (identity != nullptr) newRows.insert(identity, i);
    // The up row has neither record nor group. The address of rows_ serves as its marker in both
    // lookups, because it cannot collide with a record or group address.
    if (row.kind == RowKind::kUp) newRows.insert(&rows_, i);
  }
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) {
    // The old row is read from the copy made before reordering, because the persistent index still
    // refers to old row numbers.
    const ListRow& old = oldRows[static_cast<std::size_t>(index.row())];
    const void* identity = old.record                 ? static_cast<const void*>(old.record.get())
                           : old.group                ? static_cast<const void*>(old.group.get())
                           : old.kind == RowKind::kUp ? static_cast<const void*>(&rows_)
                                                      : nullptr;
    const int row = identity != nullptr ? newRows.value(identity, -1) : -1;
    after.append(row >= 0 ? createIndex(row, index.column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged();
}

// An entry whose new state puts it in another list group may have to move and take a new title, so
// that case rearranges everything. Otherwise only its cells are repainted. Records that are not
// shown are ignored.
void ConnectionListModel::RefreshRecord(const TQRVConnection& record) {
  const int row = RowOf(record);
  if (row < 0) return;
  const int listGroup = ComputeEntryStatus(EntryStateOf(record), thumbnailsOn_).listGroup;
  if (listGroup != rows_[static_cast<std::size_t>(row)].listGroup) {
    Arrange();
    return;
  }
  Q_EMIT dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void ConnectionListModel::RefreshAll() {
  Arrange();
}

void ConnectionListModel::SetGrouping(bool on) {
  if (grouping_ == on) return;
  grouping_ = on;
  Arrange();
}

// Only title rows show these texts, so only they are signalled; the row order stays the same.
void ConnectionListModel::SetGroupTitles(const QStringList& titles) {
  groupTitles_ = titles;
  for (int i = 0; i < RowCountAll(); ++i) {
    if (rows_[static_cast<std::size_t>(i)].kind == RowKind::kTitle)
      Q_EMIT dataChanged(index(i, 0), index(i, 0));
  }
}

void ConnectionListModel::SetColumnTitles(const QStringList& titles) {
  columnTitles_ = titles;
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

// Cached pictures and thumbnails depend on the thumbnail size, so they are rebuilt only when it
// changes. Column 0 of every row is then signalled because pictures live only there.
void ConnectionListModel::SetStyle(ListStyle style, int thumbnailSize, qreal devicePixelRatio) {
  const bool sizeChanged = thumbnailSize != thumbnailSize_;
  style_ = style;
  thumbnailSize_ = thumbnailSize;
  devicePixelRatio_ = devicePixelRatio;
  if (sizeChanged) {
    pictures_.Clear();
    RescaleThumbnails();
  }
  if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(RowCountAll() - 1, 0));
}

// The source image is kept so that RescaleThumbnails can redo the scaling at a new size. A null
// image removes both the source and the picture, and the entry falls back to its status picture.
void ConnectionListModel::SetThumbnail(const std::string& internalId, const QImage& image) {
  const QString key = FromUtf8(internalId);
  if (image.isNull()) {
    thumbnails_.remove(key);
    thumbnailSources_.remove(key);
    return;
  }
  thumbnailSources_.insert(key, image);
  // Smooth (halftone) scaling into 32-bit pictures of the thumbnail size.
  const QSize box(thumbnailSize_, StatusPictures::LabelledHeight(thumbnailSize_));
  // The box is multiplied by the device pixel ratio so the pixmap has device pixels. Setting the
  // same ratio on it afterwards makes its logical size fit the box, for example a 100-pixel box at
  // ratio 2 gives 200 device pixels.
  QImage scaled =
      image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
          .scaled(box * devicePixelRatio_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPixmap pixmap = QPixmap::fromImage(scaled);
  pixmap.setDevicePixelRatio(devicePixelRatio_);
  {
    // A thin frame, so that a dark or light desktop keeps its edge like the status cards.
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(0x2f, 0xae, 0x6e), 1.0));
    const QSizeF size = pixmap.deviceIndependentSize();
    // The 0.5 offset and the width less one keep the 1-pixel pen inside the pixmap's edges.
    painter.drawRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0));
  }
  thumbnails_.insert(key, pixmap);
}

bool ConnectionListModel::HasThumbnail(const std::string& internalId) const {
  return thumbnails_.contains(FromUtf8(internalId));
}

void ConnectionListModel::RescaleThumbnails() {
  // Works from a copy, because SetThumbnail writes into thumbnailSources_ while the loop runs.
  const QHash<QString, QImage> sources = thumbnailSources_;
  for (auto it = sources.cbegin(); it != sources.cend(); ++it)
    SetThumbnail(it.key().toStdString(), it.value());
}

// Looks up by record address, so the same object that SetRows stored must be passed; returns -1
// when it is not listed.
int ConnectionListModel::RowOf(const TQRVConnection& record) const {
  return recordRows_.value(&record, -1);
}

int ConnectionListModel::RowOfGroup(const std::string& groupId) const {
  for (int i = 0; i < RowCountAll(); ++i) {
    const ListRow& row = rows_[static_cast<std::size_t>(i)];
    // Linear search, since only entries are indexed in recordRows_.
    if (row.group && row.group->FGroupId == groupId) return i;
  }
  return -1;
}

int ConnectionListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCountAll();
}

int ConnectionListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

// Column 0 and any unknown column show the caption; this text is also the sort key for the column.
QString ConnectionListModel::EntryText(const TQRVConnection& record, int column) const {
  switch (column) {
    case kColumnHost:
      return FromUtf8(record.Settings()->PeerHost);
    case kColumnAddress:
      return FromUtf8(record.PeerIP());
    default:
      return FromUtf8(record.Settings()->Caption);
  }
}

QPixmap ConnectionListModel::PictureOf(const ListRow& row) const {
  const bool thumbnails = style_ == ListStyle::kThumbnails;
  const int size = thumbnails                         ? thumbnailSize_
                   : style_ == ListStyle::kLargeIcons ? kLargeIconSize
                                                      : kSmallIconSize;
  switch (row.kind) {
    case RowKind::kTitle:
      return {};
    case RowKind::kUp:
      return pictures_.Picture(kPicUp, size, thumbnails, devicePixelRatio_);
    case RowKind::kGroup:
      return pictures_.Picture(kPicGroup, size, thumbnails, devicePixelRatio_);
    case RowKind::kEntry:
      break;
  }
  const EntryStatusView view = ComputeEntryStatus(EntryStateOf(*row.record), thumbnailsOn_);
  // A live thumbnail is shown only in thumbnail style, for a logged-on entry, with thumbnails
  // enabled, and only once one has arrived. Otherwise a thumbnail status falls back to the auto-
  // or manual-logon picture, chosen by the record's AutoLogin setting.
  if (thumbnails && view.listGroup == kListGroupLoggedOn && thumbnailsOn_) {
    const auto found = thumbnails_.constFind(FromUtf8(row.record->FInternalID));
    if (found != thumbnails_.constEnd()) return *found;
  }
  const int picture =
      view.picture == EntryPicture::kThumbnail
          ? (row.record->Settings()->AutoLogin ? kPicAutoLoggedOn : kPicManualLoggedOn)
          : StatusPictureOf(view.picture);
  return pictures_.Picture(picture, size, thumbnails, devicePixelRatio_);
}

QVariant ConnectionListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RowCountAll()) return {};
  const ListRow& row = RowAt(index.row());
  switch (role) {
    case kRowKindRole:
      return static_cast<int>(row.kind);
    case kListGroupRole:
      return row.listGroup;
    case kPictureRole:
      return index.column() == 0 ? QVariant(PictureOf(row)) : QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
      switch (row.kind) {
        case RowKind::kTitle:
          // QStringList::value returns an empty string for a list group that has no title.
          return index.column() == 0 ? groupTitles_.value(row.listGroup) : QString();
        case RowKind::kUp:
          return index.column() == 0 ? QStringLiteral("..") : QString();
        case RowKind::kGroup:
          return index.column() == 0 ? FromUtf8(row.group->FCaption) : QString();
        case RowKind::kEntry:
          return EntryText(*row.record, index.column());
      }
      return {};
    case Qt::DecorationRole:
      if (index.column() != 0 || row.kind == RowKind::kTitle) return {};
      return PictureOf(row);
    case Qt::ToolTipRole:
      // The tooltip comes from the hintOf callback and is empty when none is set.
      if (row.kind == RowKind::kEntry && hintOf) return hintOf(*row.record);
      return {};
    default:
      return {};
  }
}

QVariant ConnectionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return columnTitles_.value(section);
  return {};
}

// Titles are enabled but not selectable. The up row only accepts drops. Groups can be dragged,
// dropped on and renamed. Entries can be dragged and renamed but not dropped on. Renaming is
// limited to column 0.
Qt::ItemFlags ConnectionListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  switch (RowAt(index.row()).kind) {
    case RowKind::kTitle:
      return Qt::ItemIsEnabled;
    case RowKind::kUp:
      return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    case RowKind::kGroup:
      return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled |
             Qt::ItemIsDragEnabled | (index.column() == 0 ? Qt::ItemIsEditable : Qt::NoItemFlags);
    case RowKind::kEntry:
      return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
             (index.column() == 0 ? Qt::ItemIsEditable : Qt::NoItemFlags);
  }
  return Qt::NoItemFlags;
}

bool ConnectionListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.column() != 0) return false;
  // The row is taken by value, so it stays valid even if onRename changes rows_.
  const ListRow row = RowAt(index.row());
  if (row.kind != RowKind::kEntry && row.kind != RowKind::kGroup) return false;
  // Without an onRename handler, or when it rejects the name, the edit is refused and the view
  // keeps the old text.
  if (!onRename || !onRename(row, value.toString())) return false;
  Q_EMIT dataChanged(index, index);
  return true;
}

void ConnectionListModel::sort(int column, Qt::SortOrder order) {
  // Out-of-range columns are clamped, for example -1 becomes 0 (the name column).
  sortColumn_ = std::clamp(column, 0, kColumnCount - 1);
  sortOrder_ = order;
  Arrange();
}

QStringList ConnectionListModel::mimeTypes() const {
  return {QString::fromLatin1(kRowsMimeType)};
}

// Views pass one index per selected cell, so each row is counted once; titles and the up row carry
// no id.
QMimeData* ConnectionListModel::mimeData(const QModelIndexList& indexes) const {
  DraggedRows rows;
  QList<int> seen;
  for (const QModelIndex& index : indexes) {
    if (!index.isValid() || seen.contains(index.row())) continue;
    seen.append(index.row());
    const ListRow& row = RowAt(index.row());
    if (row.kind == RowKind::kEntry) rows.connectionIds.push_back(row.record->FConnectionID);
    if (row.kind == RowKind::kGroup) rows.groupIds.push_back(row.group->FGroupId);
  }
  return EncodeDraggedRows(rows);
}

bool ConnectionListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                          const QModelIndex& parent) const {
  // Only drops onto a row are accepted, not drops between rows, and only onto a group or the up
  // row.
  if (!parent.isValid() || data == nullptr || !data->hasFormat(QLatin1StringView(kRowsMimeType)))
    return false;
  const RowKind kind = RowAt(parent.row()).kind;
  return kind == RowKind::kGroup || kind == RowKind::kUp;
}

bool ConnectionListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                       int column, const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent) || !onDrop) return false;
  // The target row is copied: the handler rebuilds the rows.
  const ListRow target = RowAt(parent.row());
  // onDrop receives the decoded ids and the target and does the move itself.
  onDrop(DecodeDraggedRows(data), target);
  // Nothing for the view to remove: the move is done by rebuilding the list.
  return false;
}

Qt::DropActions ConnectionListModel::supportedDropActions() const {
  // Both move and copy are offered; dropMimeData passes no action to onDrop, so the handler treats
  // them alike.
  return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions ConnectionListModel::supportedDragActions() const {
  return Qt::MoveAction | Qt::CopyAction;
}

}  // namespace qrv::gui
