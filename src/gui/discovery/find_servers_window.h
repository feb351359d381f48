// TfmFindServers: the "Search servers" window. Named address ranges on the left (kept in
// option 37), the computers found on the right, a search that runs the core's scanner and
// shows its results as they come, and "Add" to put the checked servers into the address book.
#pragma once

#include <QAbstractTableModel>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/discovery/server_scanner.h"
#include "core/session/logon_environment.h"
#include "gui/lang/language_window.h"

namespace qrv::gui {

struct FeatureContext;

// The list of computers: one row per address that answered, found servers checked. Rows are
// kept compact (65,536 of them stay light) and inserted in batches.
class FoundServersModel final : public QAbstractTableModel {
  Q_OBJECT
  // The column titles, as the language file sets them.
  Q_PROPERTY(QString serverColumn MEMBER serverColumn)
  Q_PROPERTY(QString ipColumn MEMBER ipColumn)
  Q_PROPERTY(QString statusColumn MEMBER statusColumn)

 public:
  struct Row {
    QString name;
    QString address;
    bool found = false;
    bool checked = false;
  };

  explicit FoundServersModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Clear();
  // Appends the rows in one insertion.
  void Append(std::vector<Row> rows);
  void CheckAll(bool checked);
  const std::vector<Row>& Rows() const { return rows_; }

  // Texts and pictures the rows show.
  QString serverColumn = QStringLiteral("Server");
  QString ipColumn = QStringLiteral("IP");
  QString statusColumn = QStringLiteral("Status");
  QString foundText;
  QString notFoundText;
  QIcon foundIcon;
  QIcon notFoundIcon;

 private:
  std::vector<Row> rows_;
};

// A label that acts as a link: underlined while the mouse is over it, clicked on release.
class LinkLabel final : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 Q_SIGNALS:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TfmFindServers final : public QWidget, public ILanguageWindow {
  Q_OBJECT

 public:
  // A top-level window (no owner, its own taskbar button), centred on `center` when given;
  // it lists itself with the feature windows and deletes itself when closed.
  explicit TfmFindServers(const FeatureContext& context, QWidget* center = nullptr);
  // Cancels a running search and waits for its probes.
  ~TfmFindServers() override;
  void AcceptLanguage() override;

  // The ranges in tree order, as they are saved.
  std::vector<SearchRange> Ranges() const;
  bool Searching() const { return FSearching; }
  FoundServersModel& Servers() { return model_; }

  // Seen from outside (tests).
  QTreeWidget* RangeTree() const { return tvIpRanges_; }
  QTreeView* ServerList() const { return lvServers_; }
  QFrame* StatusPanel() const { return pnStatus_; }
  QProgressBar* Progress() const { return pbHosts_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void AddRange();
  void EditRange();
  void DeleteRange();
  // The selected range's node (the parent of a selected address).
  QTreeWidgetItem* SelectedRange() const;
  QTreeWidgetItem* NewRangeNode(const SearchRange& range);
  void SetRangeNode(QTreeWidgetItem* node, const SearchRange& range);
  void SortRanges();
  void LoadRanges();
  void SaveRanges();
  void UpdateActions();

  void SearchServers();
  void CancelSearch();
  void SetSearching(bool searching);
  void OnProbeEnded(const ProbeResult& result);
  void FlushResults();
  void OnSearchFinished();
  void AddServers();

  const FeatureContext& context_;
  LogonEnvironment logon_;

  QAction* actAddRange_;
  QAction* actEditRange_;
  QAction* actDeleteRange_;
  QTreeWidget* tvIpRanges_;
  FoundServersModel model_;
  QTreeView* lvServers_;
  LinkLabel* lbSelectAll_;
  LinkLabel* lbUnselectAll_;
  QFrame* pnStatus_;
  QLabel* aniFind_;
  QProgressBar* pbHosts_;
  QPushButton* btnStop_;
  QPushButton* btnFind_;
  QPushButton* btnAddServers_;
  QPushButton* btnClose_;
  QTimer animation_;
  int animationFrame_ = 0;
  QTimer flush_;  // moves pending results into the list in batches
  std::vector<FoundServersModel::Row> pending_;

  bool FSearching = false;
  int FHostCount = 0;       // addresses still to finish
  int FCurThreadCount = 0;  // probes running
  bool FCanceled = false;
  int addressCount_ = 0;
  std::unique_ptr<ServerScanner> scanner_;
};

}  // namespace qrv::gui
