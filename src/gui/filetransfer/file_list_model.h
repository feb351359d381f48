// The rows of one file manager pane: the entries of a folder listing (or the drive list) with
// their icons, type texts and display texts, in the pane's sort order. Sort keys are worked
// out once when the entries arrive, so a folder of 100,000 entries sorts and shows quickly.
#pragma once

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QIcon>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/filetransfer/file_entry.h"

namespace qrv::gui {

// Texts the rows show that come from the language file.
struct FileListTexts {
  QString bytes = QStringLiteral("bytes");
  QString kb = QStringLiteral("KB");
  QString mb = QStringLiteral("MB");
  QString gb = QStringLiteral("GB");
  QString tb = QStringLiteral("TB");
  QString removable = QStringLiteral("Removable drive");
  QString fixed = QStringLiteral("Local disk");
  QString optical = QStringLiteral("CD/DVD drive");
};

// A size as the lists show it: bytes below 1 KiB (negative sizes too), else two decimals of
// the largest unit up to TiB.
QString FormatSize(std::int64_t size, const FileListTexts& texts, const QLocale& locale = {});

// A modification date as the lists show it: the stored value as it stands (no time zone
// conversion), in the locale's short date and long time format; empty for a date that does
// not convert.
QString FormatModifDate(DateTime date, const QLocale& locale = {});

class FileListModel final : public QAbstractTableModel {
  Q_OBJECT
  // The column titles, set by the language file.
  Q_PROPERTY(QString colName READ ColName WRITE SetColName)
  Q_PROPERTY(QString colType READ ColType WRITE SetColType)
  Q_PROPERTY(QString colSize READ ColSize WRITE SetColSize)
  Q_PROPERTY(QString colModified READ ColModified WRITE SetColModified)
  Q_PROPERTY(QString colAttributes READ ColAttributes WRITE SetColAttributes)

 public:
  enum Column { kName = 0, kType, kSize, kModified, kAttributes, kColumnCount };

  // remote: drives show the remote drive kinds' texts; the local pane names its drives by
  // their roots' kind the same way.
  explicit FileListModel(bool remote, QObject* parent = nullptr);

  void SetTexts(FileListTexts texts);
  QString ColName() const { return headers_[kName]; }
  QString ColType() const { return headers_[kType]; }
  QString ColSize() const { return headers_[kSize]; }
  QString ColModified() const { return headers_[kModified]; }
  QString ColAttributes() const { return headers_[kAttributes]; }
  void SetColName(const QString& text) { SetHeader(kName, text); }
  void SetColType(const QString& text) { SetHeader(kType, text); }
  void SetColSize(const QString& text) { SetHeader(kSize, text); }
  void SetColModified(const QString& text) { SetHeader(kModified, text); }
  void SetColAttributes(const QString& text) { SetHeader(kAttributes, text); }

  // Replaces every row with the entries, sorted by the current order.
  void SetEntries(std::vector<TQRVFile> entries);
  void Clear() { SetEntries({}); }
  // Sorts again; persistent indexes (the selection) follow their rows.
  void Sort(int column, bool ascending);
  int SortColumn() const noexcept { return column_; }
  bool SortAscending() const noexcept { return ascending_; }

  int Count() const noexcept { return static_cast<int>(order_.size()); }
  const TQRVFile& EntryAt(int row) const { return rows_[order_[row]].entry; }
  // The caption of a row (the name part, or the whole name of drives and "..").
  const QString& CaptionAt(int row) const { return rows_[order_[row]].caption; }
  // The row whose caption is the name; -1 when there is none.
  int RowOfCaption(const QString& caption) const;

  // Called when an edited caption is committed (F2); true: the entry was renamed.
  std::function<bool(int row, const QString& newName)> onRename;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  // Builds the mime data of a drag of these rows; set by the pane.
  std::function<QMimeData*(const std::vector<int>& rows)> onMimeData;

 private:
  struct Row {
    TQRVFile entry;
    QString caption;
    QString typeText;
    QString sizeText;
    int icon = 0;
    int typeRank = 0;  // position of the type text among the sorted type texts
  };

  void SetHeader(int column, const QString& text);
  void Describe(Row& row);
  int IconFor(const QString& caption, QString& typeText);
  void BuildKeys();
  void SortOrder();
  int Compare(const Row& a, int ia, const Row& b, int ib) const;

  const bool remote_;
  FileListTexts texts_;
  QStringList headers_;
  QLocale locale_;
  std::vector<Row> rows_;
  std::vector<QCollatorSortKey> nameKeys_;
  std::vector<int> order_;
  int column_ = 0;
  bool ascending_ = true;
  std::vector<QIcon> icons_;
  // Icon and type text per file name suffix (looked up by name only: the file need not be
  // here).
  QHash<QString, std::pair<int, QString>> bySuffix_;
};

}  // namespace qrv::gui
