// The "Search servers" window.
#include "gui/discovery/find_servers_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/addressbook/connection_manager.h"
#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/discovery/add_ip_range_dialog.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

// Results reach the list at most this often, in one insertion each.
constexpr auto kFlushInterval = std::chrono::milliseconds(50);

// The pictures of ilRange: 0 add, 1 edit, 2 delete, 3 range, 4 address and not-found
// computer, 5 found server.
QIcon RangeIcon(const QWidget* widget, int index) {
  // Static, so it is built once; callers must pass 0 to 5, since the index goes straight into this
  // table.
  static const QStyle::StandardPixmap kPictures[] = {
      QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogDetailedView,
      QStyle::SP_TrashIcon,           QStyle::SP_DirIcon,
      QStyle::SP_ComputerIcon,        QStyle::SP_DialogApplyButton};
  return widget->style()->standardIcon(kPictures[index]);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// FoundServersModel

int FoundServersModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has children, so any valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FoundServersModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant FoundServersModel::data(const QModelIndex& index, int role) const {
  // An index past the last row yields an empty QVariant instead of reading outside rows_.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == 0) return row.name;
      if (index.column() == 1) return row.address;
      // Column 2 shows the found or not-found text, chosen by the row's flag.
      return row.found ? foundText : notFoundText;
    case Qt::DecorationRole:
      if (index.column() == 0) return row.found ? foundIcon : notFoundIcon;
      return {};
    case Qt::CheckStateRole:
      // Only the first column carries a checkbox, and its state comes from row.checked.
      if (index.column() == 0) return row.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    default:
      return {};
  }
}

bool FoundServersModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the checkbox in column 0 is editable; every other edit is refused with false.
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
  rows_[static_cast<std::size_t>(index.row())].checked =
      value.value<Qt::CheckState>() == Qt::Checked;
  // Only the check-state role is named, so views repaint just the checkbox.
  Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags FoundServersModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Matches setData: only column 0 is user-checkable.
  if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant FoundServersModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Every section past 1 gets the status title.
  return section == 0 ? serverColumn : section == 1 ? ipColumn : statusColumn;
}

void FoundServersModel::Clear() {
  beginResetModel();
  rows_.clear();
  // Frees the memory of a large earlier result instead of keeping its capacity.
  rows_.shrink_to_fit();
  endResetModel();
}

void FoundServersModel::Append(std::vector<Row> rows) {
  // An empty batch returns before beginInsertRows, which would otherwise be given a last row
  // before its first.
  if (rows.empty()) return;
  // For example, with 10 rows held and 3 appended, rows 10 to 12 are announced and then moved in.
  const int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  endInsertRows();
}

void FoundServersModel::CheckAll(bool checked) {
  // With no rows, index(-1, 0) would be invalid, so nothing is emitted.
  if (rows_.empty()) return;
  for (Row& row : rows_)
    row.checked = checked;
  // One signal covers the whole first column instead of one signal per row.
  Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 0),
                     {Qt::CheckStateRole});
}

// ---------------------------------------------------------------------------------------
// LinkLabel

void LinkLabel::enterEvent(QEnterEvent* event) {
  QFont underlined = font();
  // The underline is set on a copy of the current font, so the size and family stay as they were.
  underlined.setUnderline(true);
  setFont(underlined);
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  QFont plain = font();
  plain.setUnderline(false);
  setFont(plain);
  QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Emits only when the button is released inside the label, so pressing and then dragging off
  // cancels the click.
  if (rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

// ---------------------------------------------------------------------------------------
// TfmFindServers

TfmFindServers::TfmFindServers(const FeatureContext& context, QWidget* center)
    : QWidget(nullptr, Qt::Window), context_(context), logon_(context.route) {
  setObjectName(QStringLiteral("fmFindServers"));
  // The window deletes itself on close, so the destructor below runs once the user closes it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Search servers"));
  setMinimumSize(470, 280);
  resize(700, 400);

  // Each call makes one action; Qt::WindowShortcut together with addAction lets its key work
  // anywhere in this window, not only when the toolbar has focus.
  auto newAction = [this](const char* name, const char* text, const QKeySequence& key, int icon,
                          void (TfmFindServers::*slot)()) {
    auto* action = new QAction(RangeIcon(this, icon), QString::fromUtf8(text), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    return action;
  };
  actAddRange_ = newAction("actAddRange", "Add range…", QKeySequence(Qt::CTRL | Qt::Key_A), 0,
                           &TfmFindServers::AddRange);
  actEditRange_ = newAction("actEditRange", "Edit range…", QKeySequence(Qt::CTRL | Qt::Key_E), 1,
                            &TfmFindServers::EditRange);
  actDeleteRange_ = newAction("actDeleteRange", "Delete range", QKeySequence(Qt::CTRL | Qt::Key_D),
                              2, &TfmFindServers::DeleteRange);

  // Left: the ranges.
  auto* ranges = new QGroupBox(QStringLiteral("IP ranges"), this);
  ranges->setObjectName(QStringLiteral("gbRanges"));
  auto* toolbar = new QToolBar(ranges);
  toolbar->setObjectName(QStringLiteral("tbRanges"));
  toolbar->setIconSize(QSize(16, 16));
  toolbar->addActions({actAddRange_, actEditRange_, actDeleteRange_});
  tvIpRanges_ = new QTreeWidget(ranges);
  tvIpRanges_->setObjectName(QStringLiteral("tvIpRanges"));
  tvIpRanges_->setHeaderHidden(true);
  tvIpRanges_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* rangeMenu = new QMenu(this);
  rangeMenu->setObjectName(QStringLiteral("pmRanges"));
  rangeMenu->addActions({actAddRange_, actEditRange_, actDeleteRange_});
  connect(tvIpRanges_, &QWidget::customContextMenuRequested, this,
          [this, rangeMenu](const QPoint& at) {
            // A tree widget reports the context-menu point in its viewport's coordinates, so the
            // point is mapped from the viewport.
            rangeMenu->popup(tvIpRanges_->viewport()->mapToGlobal(at));
          });
  connect(tvIpRanges_, &QTreeWidget::itemSelectionChanged, this, &TfmFindServers::UpdateActions);
  // A double click on a range or on one of its addresses edits that range, because SelectedRange
  // climbs to the parent.
  connect(tvIpRanges_, &QTreeWidget::itemDoubleClicked, this, [this] { EditRange(); });
  auto* rangesLayout = new QVBoxLayout(ranges);
  rangesLayout->addWidget(toolbar);
  rangesLayout->addWidget(tvIpRanges_);

  // Right: the computers.
  auto* computers = new QGroupBox(QStringLiteral("Computers"), this);
  computers->setObjectName(QStringLiteral("gbComputers"));
  model_.setObjectName(QStringLiteral("lvServersColumns"));
  model_.setParent(this);
  model_.foundIcon = RangeIcon(this, 5);
  model_.notFoundIcon = RangeIcon(this, 4);
  lvServers_ = new QTreeView(computers);
  lvServers_->setObjectName(QStringLiteral("lvServers"));
  lvServers_->setRootIsDecorated(false);
  lvServers_->setUniformRowHeights(true);  // keeps 65,536 rows quick to lay out
  lvServers_->setModel(&model_);
  // 100, 70 and 100 pixels, or wider where the font needs it for a whole address.
  const int address =
      lvServers_->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255"));
  // Column 0 must also fit the checkbox indicator and the row's icon, plus 16 pixels of spacing;
  // column 1 fits the address alone with 12 pixels to spare.
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                        style()->pixelMetric(QStyle::PM_SmallIconSize) + 16;
  lvServers_->header()->resizeSection(0, std::max(100, address + indicator));
  lvServers_->header()->resizeSection(1, std::max(70, address + 12));
  lvServers_->header()->resizeSection(2, 100);
  lbSelectAll_ = new LinkLabel(QStringLiteral("Select all"), computers);
  lbSelectAll_->setObjectName(QStringLiteral("lbSelectAll"));
  lbUnselectAll_ = new LinkLabel(QStringLiteral("Unselect all"), computers);
  lbUnselectAll_->setObjectName(QStringLiteral("lbUnselectAll"));
  for (LinkLabel* link : {lbSelectAll_, lbUnselectAll_}) {
    link->setCursor(Qt::PointingHandCursor);
    QPalette palette = link->palette();
    // The palette's link colour becomes the text colour, so the labels look like links.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    link->setPalette(palette);
  }
  connect(lbSelectAll_, &LinkLabel::clicked, this, [this] { model_.CheckAll(true); });
  connect(lbUnselectAll_, &LinkLabel::clicked, this, [this] { model_.CheckAll(false); });
  auto* links = new QHBoxLayout;
  links->addWidget(lbSelectAll_);
  links->addWidget(lbUnselectAll_);
  links->addStretch();
  auto* computersLayout = new QVBoxLayout(computers);
  computersLayout->addWidget(lvServers_);
  computersLayout->addLayout(links);

  // The status panel, shown while searching.
  pnStatus_ = new QFrame(this);
  pnStatus_->setObjectName(QStringLiteral("pnStatus"));
  pnStatus_->setFrameShape(QFrame::StyledPanel);
  auto* searching = new QLabel(QStringLiteral("Searching servers…"), pnStatus_);
  searching->setObjectName(QStringLiteral("lbSearching"));
  aniFind_ = new QLabel(pnStatus_);
  aniFind_->setObjectName(QStringLiteral("aniFind"));
  aniFind_->setFixedSize(24, 24);
  pbHosts_ = new QProgressBar(pnStatus_);
  pbHosts_->setObjectName(QStringLiteral("pbHosts"));
  btnStop_ = new QPushButton(QStringLiteral("Cancel"), pnStatus_);
  btnStop_->setObjectName(QStringLiteral("btnStop"));
  connect(btnStop_, &QPushButton::clicked, this, &TfmFindServers::CancelSearch);
  auto* statusLayout = new QHBoxLayout(pnStatus_);
  statusLayout->addWidget(aniFind_);
  statusLayout->addWidget(searching);
  statusLayout->addWidget(pbHosts_, 1);
  statusLayout->addWidget(btnStop_);
  // Stays hidden until SetSearching(true) shows it.
  pnStatus_->hide();
  // The find-computer animation: the computer picture and the search picture by turns.
  animation_.setInterval(250);
  // Frames cycle from 0 to 3: even frames show the computer and odd frames the search picture;
  // frames 0 and 1 are drawn at 16 pixels, frames 2 and 3 at 18.
  connect(&animation_, &QTimer::timeout, this, [this] {
    animationFrame_ = (animationFrame_ + 1) % 4;
    const QIcon icon = animationFrame_ % 2 == 0
                           ? RangeIcon(this, 4)
                           : style()->standardIcon(QStyle::SP_FileDialogContentsView);
    aniFind_->setPixmap(
        icon.pixmap(16 + 2 * (animationFrame_ / 2), 16 + 2 * (animationFrame_ / 2)));
  });

  btnFind_ = new QPushButton(QStringLiteral("Search"), this);
  btnFind_->setObjectName(QStringLiteral("btnFind"));
  btnAddServers_ = new QPushButton(QStringLiteral("Add"), this);
  btnAddServers_->setObjectName(QStringLiteral("btnAddServers"));
  btnClose_ = new QPushButton(QStringLiteral("Close"), this);
  btnClose_->setObjectName(QStringLiteral("btnClose"));
  connect(btnFind_, &QPushButton::clicked, this, &TfmFindServers::SearchServers);
  connect(btnAddServers_, &QPushButton::clicked, this, &TfmFindServers::AddServers);
  // Close goes through closeEvent, which refuses while a search runs.
  connect(btnClose_, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnFind_);
  buttons->addWidget(btnAddServers_);
  buttons->addWidget(btnClose_);

  auto* panes = new QHBoxLayout;
  panes->addWidget(ranges, 1);
  panes->addWidget(computers, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(panes, 1);
  layout->addWidget(pnStatus_);
  layout->addLayout(buttons);

  // OnProbeEnded only queues rows; every 50 ms FlushResults inserts the queue in one go, so
  // answers do not reach the view one row at a time.
  flush_.setInterval(kFlushInterval);
  connect(&flush_, &QTimer::timeout, this, &TfmFindServers::FlushResults);

  // Texts come first, then the saved ranges, then the action states, which need the tree filled to
  // know whether a range is selected.
  AcceptLanguage();
  LoadRanges();
  UpdateActions();
  // Centres this window over the frame of `center`.
  if (center != nullptr) move(center->frameGeometry().center() - rect().center());
  // Listed with the feature windows; the destructor removes it again.
  context_.windows.AddTool(this);
}

TfmFindServers::~TfmFindServers() {
  context_.windows.Remove(this);
  // The scanner's destructor cancels and waits for the probes; events still queued find
  // no window and go nowhere.
  scanner_.reset();
}

void TfmFindServers::AcceptLanguage() {
  context_.language.Apply(this);
  // The status texts are copied into the model rather than looked up in data(), so after a
  // language change the rows must be told to repaint.
  model_.foundText = context_.language.Text("fm_search_qrv_found");
  model_.notFoundText = context_.language.Text("fm_search_qrv_not_found");
  // The header rereads all three titles, and column 2 of every row rereads its status text.
  Q_EMIT model_.headerDataChanged(Qt::Horizontal, 0, 2);
  if (model_.rowCount() > 0)
    Q_EMIT model_.dataChanged(model_.index(0, 2), model_.index(model_.rowCount() - 1, 2));
}

// --- Ranges

std::vector<SearchRange> TfmFindServers::Ranges() const {
  // Each top-level node is one range: its text is the name, its first child the start and its
  // second child the end; a missing child gives an empty string.
  std::vector<SearchRange> ranges;
  for (int i = 0; i < tvIpRanges_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* node = tvIpRanges_->topLevelItem(i);
    ranges.push_back({node->text(0).toStdString(),
                      node->childCount() > 0 ? node->child(0)->text(0).toStdString() : "",
                      node->childCount() > 1 ? node->child(1)->text(0).toStdString() : ""});
  }
  return ranges;
}

QTreeWidgetItem* TfmFindServers::SelectedRange() const {
  // The current item is used when it is selected, otherwise the first selected item; an address
  // child then maps to its range node.
  QTreeWidgetItem* node = tvIpRanges_->currentItem();
  if (node == nullptr || !node->isSelected()) {
    const auto selected = tvIpRanges_->selectedItems();
    node = selected.isEmpty() ? nullptr : selected.front();
  }
  if (node != nullptr && node->parent() != nullptr) node = node->parent();
  return node;
}

void TfmFindServers::SetRangeNode(QTreeWidgetItem* node, const SearchRange& range) {
  node->setText(0, QString::fromStdString(range.name));
  node->setIcon(0, RangeIcon(this, 3));
  // takeChildren detaches the old addresses and qDeleteAll frees them, so an edit replaces the
  // children instead of adding more.
  qDeleteAll(node->takeChildren());
  // There are always two children, start then end, which Ranges reads back by position.
  for (const std::string& address : {range.start, range.end}) {
    auto* child = new QTreeWidgetItem(node, {QString::fromStdString(address)});
    child->setIcon(0, RangeIcon(this, 4));
  }
  node->setExpanded(true);
}

QTreeWidgetItem* TfmFindServers::NewRangeNode(const SearchRange& range) {
  auto* node = new QTreeWidgetItem(tvIpRanges_);
  SetRangeNode(node, range);
  return node;
}

void TfmFindServers::SortRanges() {
  // The ranges only: a range's two addresses stay start first, end second.
  QList<QTreeWidgetItem*> nodes;
  // All nodes are taken out, sorted by name with a locale-aware compare, and put back; stable_sort
  // keeps ranges with equal names in their old order.
  while (tvIpRanges_->topLevelItemCount() > 0)
    nodes.append(tvIpRanges_->takeTopLevelItem(0));
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                     return a->text(0).localeAwareCompare(b->text(0)) < 0;
                   });
  tvIpRanges_->addTopLevelItems(nodes);
  // Each node is expanded again after it is re-added, so every range shows its two addresses.
  for (QTreeWidgetItem* node : nodes)
    node->setExpanded(true);
}

void TfmFindServers::LoadRanges() {
  tvIpRanges_->clear();
  // Without an options store the tree stays empty, and SaveRanges writes nothing either.
  if (context_.options == nullptr) return;
  for (const SearchRange& range : ParseSearchRanges(context_.options->ReadText(kOptSearchIPRanges)))
    NewRangeNode(range)->setExpanded(true);
}

void TfmFindServers::SaveRanges() {
  if (context_.options != nullptr)
    context_.options->WriteOption(kOptSearchIPRanges, OptionValue(FormatSearchRanges(Ranges())));
}

void TfmFindServers::UpdateActions() {
  const bool selected = SelectedRange() != nullptr;
  // Edit and delete need a selected range, and none of the three actions works during a search.
  actEditRange_->setEnabled(selected && !FSearching);
  actDeleteRange_->setEnabled(selected && !FSearching);
  actAddRange_->setEnabled(!FSearching);
}

void TfmFindServers::AddRange() {
  if (FSearching) return;
  TfmAddIpRange dialog(context_.language, {}, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The new node is kept, so it can be made current after sorting moves it.
  QTreeWidgetItem* node = NewRangeNode(dialog.Range());
  SortRanges();
  tvIpRanges_->setCurrentItem(node);
  SaveRanges();
}

void TfmFindServers::EditRange() {
  QTreeWidgetItem* node = SelectedRange();
  if (node == nullptr || FSearching) return;
  // Tree order matches the order Ranges returns, so the node's top-level index picks its range for
  // the dialog.
  const std::size_t index = static_cast<std::size_t>(tvIpRanges_->indexOfTopLevelItem(node));
  TfmAddIpRange dialog(context_.language, Ranges()[index], this);
  if (dialog.exec() != QDialog::Accepted) return;
  SetRangeNode(node, dialog.Range());
  SortRanges();
  SaveRanges();
}

void TfmFindServers::DeleteRange() {
  QTreeWidgetItem* node = SelectedRange();
  if (node == nullptr || FSearching) return;
  // Deleting the item removes it and its address children from the tree.
  delete node;
  SaveRanges();
  // The selection may now be empty, so the actions are checked again.
  UpdateActions();
}

// --- Search

void TfmFindServers::SetSearching(bool searching) {
  FSearching = searching;
  pnStatus_->setVisible(searching);
  btnFind_->setEnabled(!searching);
  btnAddServers_->setEnabled(!searching);
  // The animation and the batching timer run only while searching.
  if (searching) {
    animation_.start();
    flush_.start();
  } else {
    animation_.stop();
    flush_.stop();
  }
  UpdateActions();
}

void TfmFindServers::SearchServers() {
  if (FSearching) return;
  FCanceled = false;
  btnStop_->setEnabled(true);
  // Old results, queued or already shown, are dropped before the new search.
  pending_.clear();
  model_.Clear();

  ScanSettings settings;
  settings.addresses = AddressList(Ranges());
  // When the ranges hold no address, the search never starts and the window stays idle.
  if (settings.addresses.Empty()) return;
  const OptionsStore* options = context_.options;
  settings.threads =
      ClampScanThreads(options != nullptr ? options->ReadInt(kOptSearchThreadCount) : 32);
  settings.port =
      static_cast<std::uint16_t>(options != nullptr ? options->ReadInt(kOptPort) : 5650);
  settings.resolver = context_.route.resolver;
  if (context_.ping) {
    // The context's ping takes only an address, so the wrapper drops the cancellation.
    settings.ping = [ping = context_.ping](const std::string& address,
                                           const platform::Cancellation&) { return ping(address); };
  }
  addressCount_ = static_cast<int>(settings.addresses.Size());
  // FHostCount counts down as addresses finish; the bar shows addressCount_ minus FHostCount, so
  // with 256 addresses and 10 done it stands at 10 of 256.
  FHostCount = addressCount_;
  FCurThreadCount = 0;
  // The bar runs from 0 to the number of addresses: full once every address has finished.
  pbHosts_->setRange(0, addressCount_);
  pbHosts_->setValue(0);
  SetSearching(true);

  ScanEvents events;
  // A QPointer becomes null when the window is destroyed, so events that arrive afterwards do
  // nothing.
  QPointer<TfmFindServers> self(this);
  events.probeEnded = [self](const ProbeResult& result) {
    if (self) self->OnProbeEnded(result);
  };
  events.icmpUnavailable = [self] {
    if (self)
      QMessageBox::warning(self, self->windowTitle(),
                           self->context_.language.Text("fm_search_icmp_unavailable"));
  };
  events.finished = [self](bool) {
    if (self) self->OnSearchFinished();
  };
  scanner_ = std::make_unique<ServerScanner>(std::move(settings), logon_, context_.mainThread,
                                             std::move(events));
  scanner_->Start();
}

void TfmFindServers::OnProbeEnded(const ProbeResult& result) {
  --FHostCount;
  FCurThreadCount = scanner_ ? scanner_->Running() : 0;
  // An address with no answer adds no row; any other answer becomes a row, found and checked only
  // when a server was found.
  if (result.FStatus != ProbeStatus::kNoAnswer) {
    const bool found = result.FStatus == ProbeStatus::kServerFound;
    pending_.push_back({QString::fromStdString(result.FComputerName),
                        QString::fromStdString(result.FIP), found, found});
  }
  pbHosts_->setValue(addressCount_ - FHostCount);
}

void TfmFindServers::FlushResults() {
  // Append takes the batch by value; clear leaves pending_ surely empty after the move, ready for
  // the next results.
  model_.Append(std::move(pending_));
  pending_.clear();
}

void TfmFindServers::OnSearchFinished() {
  // Rows still queued are flushed before SetSearching stops the batching timer, so none of them
  // are lost.
  FlushResults();
  FCurThreadCount = 0;
  SetSearching(false);
  // Every worker has ended: this joins their threads at once. The events hold no reference
  // to the scanner, so it may go while one of them runs.
  scanner_.reset();
}

void TfmFindServers::CancelSearch() {
  // Cancel is disabled once pressed; the window stays in the searching state until the scanner's
  // finished event reaches OnSearchFinished.
  FCanceled = true;
  btnStop_->setEnabled(false);
  if (scanner_) scanner_->Cancel();
}

void TfmFindServers::closeEvent(QCloseEvent* event) {
  // Closing is refused during a search, so the self-deleting window never goes away with probes
  // still running.
  if (FSearching) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// --- Add

void TfmFindServers::AddServers() {
  if (FSearching || context_.book == nullptr) return;
  std::vector<ProbeResult> servers;
  // Only checked rows are added, each carrying just its address and name.
  for (const FoundServersModel::Row& row : model_.Rows()) {
    if (!row.checked) continue;
    ProbeResult server;
    server.FIP = row.address.toStdString();
    server.FComputerName = row.name.toStdString();
    servers.push_back(std::move(server));
  }
  const std::uint16_t port = static_cast<std::uint16_t>(
      context_.options != nullptr ? context_.options->ReadInt(kOptPort) : 5650);
  // Adding needs the options store as well as the book.
  if (context_.options != nullptr)
    AddFoundServers(*context_.book, *context_.options, servers, port, *context_.route.resolver);
  (void)context_.book->SaveConnections();
  if (context_.synchronizeConnections) context_.synchronizeConnections();
  // With no search running, closing here deletes the window, since WA_DeleteOnClose is set.
  close();
}

}  // namespace qrv::gui
