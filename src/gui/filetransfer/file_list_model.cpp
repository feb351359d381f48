// Rows of a file manager pane: description, sort and display.
#include "gui/filetransfer/file_list_model.h"

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStyle>
#include <algorithm>
#include <map>
#include <numeric>

#include "core/filetransfer/remote_path.h"

namespace qrv::gui {
namespace {

// Binary units; FormatSize picks the largest unit that the size reaches.
constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = kKiB * 1024;
constexpr std::int64_t kGiB = kMiB * 1024;
constexpr std::int64_t kTiB = kGiB * 1024;

// Fixed icon slots; file type icons follow.
enum IconSlot { kIconFolder = 0, kIconRemovable, kIconFixed, kIconOptical, kIconFile, kFixedIcons };

// Drive rows are the ones with a non-negative item type; Describe and Compare handle them apart
// from files, folders and the parent row.
bool IsDrive(const TQRVFile& entry) {
  return entry.FItemType >= 0;
}

// Drops trailing delimiters but keeps at least one character, then keeps the text after the last
// slash or backslash. Example: "docs/a.txt" gives "a.txt", and "/" stays "/" because nothing
// follows the cut. The bytes are read as UTF-8.
QString NamePart(const std::string& path) {
  std::string_view view(path);
  while (view.size() > 1 && IsPathDelimiter(view.back()))
    view.remove_suffix(1);
  const std::size_t cut = view.find_last_of("/\\");
  if (cut != std::string_view::npos && cut + 1 < view.size()) view.remove_prefix(cut + 1);
  return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

QCollator MakeCollator() {
  // The user's locale. Names are case-folded before they are compared as well: in the C
  // locale the collator compares code points whatever its case setting.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // With numeric mode off, digits compare as characters, so "file10" sorts before "file9".
  collator.setNumericMode(false);
  return collator;
}

}  // namespace

// Two decimals with the locale's decimal point and no group separator. Example: 1536 is 1536/1024
// = 1.5, shown as "1.50" plus the KB text. Below 1024 the plain byte count is shown, as in "512"
// plus the bytes text.
QString FormatSize(std::int64_t size, const FileListTexts& texts, const QLocale& locale) {
  QLocale plain = locale;
  plain.setNumberOptions(QLocale::OmitGroupSeparator);
  const auto scaled = [&](std::int64_t unit, const QString& name) {
    return plain.toString(static_cast<double>(size) / static_cast<double>(unit), 'f', 2) +
           QLatin1Char(' ') + name;
  };
  if (size >= kTiB) return scaled(kTiB, texts.tb);
  if (size >= kGiB) return scaled(kGiB, texts.gb);
  if (size >= kMiB) return scaled(kMiB, texts.mb);
  if (size >= kKiB) return scaled(kKiB, texts.kb);
  return QString::number(size) + QLatin1Char(' ') + texts.bytes;
}

// Returns an empty string when the date has no time point. The value is read as UTC so the stored
// clock time is shown without conversion to local time.
QString FormatModifDate(DateTime date, const QLocale& locale) {
  const auto point = date.ToTimePoint();
  if (!point) return {};
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(point->time_since_epoch()).count();
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  // The long time format may name a time zone; the value is shown as stored, without one.
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  // Example: "h:mm:ss t" becomes "h:mm:ss ", and the trimmed() call below removes the space left
  // behind.
  timeFormat.remove(QLatin1Char('t'));
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(when.time(), timeFormat.trimmed());
}

// Slots 0 to 4 hold the style's standard icons; IconFor appends file type icons after them, so
// icons_ only grows.
FileListModel::FileListModel(bool remote, QObject* parent)
    : QAbstractTableModel(parent), remote_(remote) {
  headers_ = {tr("Name"), tr("File type"), tr("Size"), tr("Modified"), tr("Attributes")};
  QStyle* style = QApplication::style();
  icons_.resize(kFixedIcons);
  icons_[kIconFolder] = style->standardIcon(QStyle::SP_DirIcon);
  icons_[kIconRemovable] = style->standardIcon(QStyle::SP_DriveFDIcon);
  icons_[kIconFixed] = style->standardIcon(QStyle::SP_DriveHDIcon);
  icons_[kIconOptical] = style->standardIcon(QStyle::SP_DriveCDIcon);
  icons_[kIconFile] = style->standardIcon(QStyle::SP_FileIcon);
}

// Every row is described again because its type and size texts come from texts_; the whole table
// is then reported as changed.
void FileListModel::SetTexts(FileListTexts texts) {
  texts_ = std::move(texts);
  for (Row& row : rows_)
    Describe(row);
  if (!rows_.empty()) Q_EMIT dataChanged(index(0, 0), index(Count() - 1, kColumnCount - 1));
}

// The column must lie in 0..kColumnCount-1, since it is used as an index without a check.
void FileListModel::SetHeader(int column, const QString& text) {
  headers_[column] = text;
  Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

// Each lowercase suffix is looked up in the MIME database once and cached with its icon slot and
// type comment. Example: "Report.PDF" caches "pdf", which later .pdf rows reuse. A leading dot, as
// in ".bashrc", does not count as a suffix because dot must be greater than 0.
int FileListModel::IconFor(const QString& caption, QString& typeText) {
  static const QMimeDatabase database;
  const qsizetype dot = caption.lastIndexOf(QLatin1Char('.'));
  // Names without an extension are matched whole ("Makefile"), so they are not cached.
  const QString suffix = dot > 0 ? caption.mid(dot + 1).toLower() : QString();
  if (!suffix.isEmpty()) {
    const auto cached = bySuffix_.constFind(suffix);
    if (cached != bySuffix_.constEnd()) {
      typeText = cached->second;
      return cached->first;
    }
  }
  const QMimeType type = database.mimeTypeForFile(caption, QMimeDatabase::MatchExtension);
  typeText = type.comment();
  int icon = kIconFile;
  // A type with no match, or with no theme icon, keeps the plain file icon. Each successful lookup
  // appends one new icon slot.
  if (!type.isDefault()) {
    const QIcon themed =
        QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!themed.isNull()) {
      icon = static_cast<int>(icons_.size());
      icons_.push_back(themed);
    }
  }
  if (!suffix.isEmpty()) bySuffix_.insert(suffix, {icon, typeText});
  return icon;
}

// Fills the row's caption, icon, type and size texts. Drives and the parent row show the entry's
// full name, folders show only the last path part and no size, and only files get a type from
// IconFor and a size text.
void FileListModel::Describe(Row& row) {
  const TQRVFile& entry = row.entry;
  row.sizeText.clear();
  row.typeText.clear();
  if (IsDrive(entry)) {
    row.caption = QString::fromStdString(entry.FFileName);
    switch (entry.FItemType) {
      case kItemRemovableDrive:
        row.icon = kIconRemovable;
        row.typeText = texts_.removable;
        break;
      case kItemOpticalDrive:
        row.icon = kIconOptical;
        row.typeText = texts_.optical;
        break;
      default:
        row.icon = kIconFixed;
        // In a remote pane, drives of an unlisted kind other than fixed drives get no type text; a
        // local pane labels them all as fixed.
        row.typeText = remote_ && entry.FItemType != kItemFixedDrive ? QString() : texts_.fixed;
        break;
    }
    return;
  }
  if (entry.FItemType == kItemParent) {
    row.caption = QString::fromStdString(entry.FFileName);
    row.icon = kIconFolder;
    return;
  }
  row.caption = NamePart(entry.FFileName);
  if (entry.IsFolder()) {
    row.icon = kIconFolder;
    return;
  }
  row.icon = IconFor(row.caption, row.typeText);
  row.sizeText = FormatSize(entry.FSize, texts_, locale_);
}

// Builds the name keys in rows_ order, not view order, so Compare indexes them by row id. Rows
// with the same type text get the same rank, so a sort by type groups them and the stable sort
// keeps their incoming order.
void FileListModel::BuildKeys() {
  const QCollator collator = MakeCollator();
  nameKeys_.clear();
  nameKeys_.reserve(rows_.size());
  for (const Row& row : rows_)
    nameKeys_.push_back(collator.sortKey(row.caption.toCaseFolded()));
  // Type texts are few: each gets its rank among them once.
  std::vector<QString> types;
  for (const Row& row : rows_)
    types.push_back(row.typeText);
  // The exact sort puts equal strings next to each other, as std::unique needs, before the
  // collator sort orders the distinct texts.
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  std::sort(types.begin(), types.end(), [&](const QString& a, const QString& b) {
    return collator.compare(a.toCaseFolded(), b.toCaseFolded()) < 0;
  });
  std::map<QString, int> rank;
  for (std::size_t i = 0; i < types.size(); ++i)
    rank.emplace(types[i], static_cast<int>(i));
  for (Row& row : rows_)
    row.typeRank = rank[row.typeText];
}

// Returns a three-way result. The parent row sorts first and folders sort before files whatever
// the direction, and drives compare equal to each other. The Attributes column falls to the
// default case, so rows keep their incoming order.
int FileListModel::Compare(const Row& a, int ia, const Row& b, int ib) const {
  const TQRVFile& x = a.entry;
  const TQRVFile& y = b.entry;
  // The parent entry first, then folders, in every order.
  const bool xParent = x.FItemType == kItemParent;
  const bool yParent = y.FItemType == kItemParent;
  if (xParent || yParent) return xParent == yParent ? 0 : (xParent ? -1 : 1);
  const bool xFolder = x.IsFolder();
  const bool yFolder = y.IsFolder();
  if (xFolder != yFolder) return xFolder ? -1 : 1;
  if (xFolder) {
    // Folders by name; the direction counts only in a sort by name.
    const int byName = nameKeys_[ia].compare(nameKeys_[ib]);
    return column_ == kName && !ascending_ ? -byName : byName;
  }
  if (!x.IsFile() && !y.IsFile()) return 0;  // drives keep the order they came in
  int result = 0;
  switch (column_) {
    case kName:
      result = nameKeys_[ia].compare(nameKeys_[ib]);
      break;
    case kType:
      result = a.typeRank - b.typeRank;
      break;
    case kSize:
      // Compares explicitly rather than subtracting, because the difference of two 64-bit sizes
      // may not fit an int.
      result = x.FSize < y.FSize ? -1 : (x.FSize > y.FSize ? 1 : 0);
      break;
    case kModified:
      result = x.FModifDate.Days() < y.FModifDate.Days()
                   ? -1
                   : (x.FModifDate.Days() > y.FModifDate.Days() ? 1 : 0);
      break;
    default:
      break;
  }
  return ascending_ ? result : -result;
}

// order_ maps view rows to indexes into rows_. The stable sort keeps rows that compare equal in
// the order they arrived.
void FileListModel::SortOrder() {
  order_.resize(rows_.size());
  std::iota(order_.begin(), order_.end(), 0);
  std::stable_sort(order_.begin(), order_.end(),
                   [this](int a, int b) { return Compare(rows_[a], a, rows_[b], b) < 0; });
}

// The entries are consumed. Describe must run before BuildKeys, which reads captions and type
// texts, and BuildKeys must run before SortOrder, which reads the keys.
void FileListModel::SetEntries(std::vector<TQRVFile> entries) {
  beginResetModel();
  rows_.clear();
  rows_.reserve(entries.size());
  for (TQRVFile& entry : entries) {
    Row row;
    row.entry = std::move(entry);
    Describe(row);
    rows_.push_back(std::move(row));
  }
  BuildKeys();
  SortOrder();
  endResetModel();
}

// Records the row id behind each persistent index, sorts, then inverts order_ to find each id's
// new view row. Example: order_ [2,0,1] with a persistent index at view row 0 gives id 2; after
// the new order [0,1,2], position[2] = 2, so that index moves to view row 2.
void FileListModel::Sort(int column, bool ascending) {
  column_ = std::clamp(column, 0, kColumnCount - 1);
  ascending_ = ascending;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> rowIds;
  rowIds.reserve(before.size());
  for (const QModelIndex& index : before)
    rowIds.push_back(order_[index.row()]);
  SortOrder();
  std::vector<int> position(order_.size());
  for (std::size_t i = 0; i < order_.size(); ++i)
    position[order_[i]] = static_cast<int>(i);
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i)
    after.append(index(position[rowIds[i]], before[i].column()));
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Scans view rows from the top and returns the first exact, case-sensitive match, or -1 when none
// matches.
int FileListModel::RowOfCaption(const QString& caption) const {
  for (int row = 0; row < Count(); ++row)
    if (CaptionAt(row) == caption) return row;
  return -1;
}

// A flat table: any valid parent has no children.
int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

// The view row is mapped through order_ before the row is read. The Modified column stays blank
// for drives and the parent row.
QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Row& row = rows_[order_[index.row()]];
  if (role == Qt::DecorationRole && index.column() == kName) return icons_[row.icon];
  if (role == Qt::EditRole && index.column() == kName) return row.caption;
  if (role == Qt::TextAlignmentRole && index.column() == kSize)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  const TQRVFile& entry = row.entry;
  switch (index.column()) {
    case kName:
      return row.caption;
    case kType:
      return row.typeText;
    case kSize:
      return row.sizeText;
    case kModified:
      return entry.IsFile() || entry.IsFolder() ? FormatModifDate(entry.FModifDate, locale_)
                                                : QString();
    case kAttributes:
      return QString::fromStdString(entry.FAttr);
    default:
      return {};
  }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumnCount)
    return {};
  return headers_[section];
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (!index.isValid()) return flags;
  const TQRVFile& entry = EntryAt(index.row());
  // Only files and folders can be dragged or renamed; the parent row and drives cannot.
  if (entry.IsFile() || entry.IsFolder()) {
    flags |= Qt::ItemIsDragEnabled;
    if (index.column() == kName) flags |= Qt::ItemIsEditable;
  }
  return flags;
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.column() != kName) return false;
  const QString name = value.toString();
  Row& row = rows_[order_[index.row()]];
  // Rejects an empty name, an unchanged name, or the lack of a handler. The caption changes only
  // after onRename accepts the view row and the new name; the entry itself is left as it was.
  if (name.isEmpty() || name == row.caption || !onRename) return false;
  if (!onRename(index.row(), name)) return false;
  row.caption = name;
  Q_EMIT dataChanged(index, index);
  return true;
}

QStringList FileListModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list")};
}

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
  if (!onMimeData) return nullptr;
  std::vector<int> rows;
  // Only name-column indexes count, so a row selected across all columns is passed once. Example:
  // rows 3 and 1 selected in every column give {1, 3} after the sort.
  for (const QModelIndex& index : indexes)
    if (index.column() == kName) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return onMimeData(rows);
}

}  // namespace qrv::gui
