// The file manager window: construction, layout, settings, texts and closing.
#include "gui/filetransfer/ftp_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/dnd/dnd_temp_folder.h"
#include "core/platform/folders.h"
#include "gui/app/feature_windows.h"
#include "gui/app/mode_registry.h"
#include "gui/filetransfer/ftp_hotlist.h"
#include "gui/lang/gui_language.h"
#include "gui/shell/tray_minimizer.h"

namespace qrv::gui {
namespace {

// The file manager window: two panes (local and remote), each built by CreatePane with a caption
// bar, toolbar, path box, root and hot-list buttons, a list view over its own FileListModel and a
// refresh timer. Window-wide actions carry the F-key and Ctrl shortcuts and act on the active
// pane, which follows keyboard focus through OnFocusChanged and is marked by the caption colours.
// The constructor registers the window, applies texts and stored settings, shows it and lists both
// panes. Settings are written once, on the first close; the destructor stops running listings and
// removes the drag temp folders.
constexpr int kRefreshDelayMs = 500;
// Pixel widths in Column order (name, type, size, modified, attributes); stored widths from
// ReadSettings replace them.
constexpr int kDefaultColumnWidths[FileListModel::kColumnCount] = {180, 120, 80, 130, 60};

// The identity the copy windows find this window by: the local time, then a random number.
std::string MakeFormUid() {
  // The stamp ends with an underscore, so the random number follows it directly; two windows
  // opened in the same second differ only in that number.
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy-hh-mm-ss_"));
  const quint32 random = QRandomGenerator::global()->bounded(2147483647u);
  return (stamp + QString::number(random)).toStdString();
}

// The fallback is used only when there is no options store; a stored value comes back as it is, so
// callers still check its range.
int ReadInt(const OptionsStore* options, Option option, int fallback) {
  return options != nullptr ? options->ReadInt(option) : fallback;
}

}  // namespace

// Create is the default button, so Enter in the name field accepts; there is no Cancel button, and
// closing the dialog rejects it. The label's buddy sends its shortcut to the edit.
TfmFTPNewFolder::TfmFTPNewFolder(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmFTPNewFolder"));
  setWindowTitle(QStringLiteral("Create new folder"));
  auto* layout = new QVBoxLayout(this);
  lbName = new QLabel(QStringLiteral("Name:"), this);
  lbName->setObjectName(QStringLiteral("lbName"));
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setMinimumWidth(280);
  lbName->setBuddy(edName);
  btnCreate = new QPushButton(QStringLiteral("Create"), this);
  btnCreate->setObjectName(QStringLiteral("btnCreate"));
  btnCreate->setDefault(true);
  connect(btnCreate, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCreate);
  layout->addWidget(lbName);
  layout->addWidget(edName);
  layout->addLayout(buttons);
}

// The window deletes itself on close. It enters the window list under kListedMode first, which is
// the mode FileModes closes on destruction.
TfmFTP::TfmFTP(ConnectionPtr connection, const FeatureContext& context)
    : QWidget(nullptr, Qt::Window),
      FConnection(std::move(connection)),
      context_(context),
      FFormUID(MakeFormUid()) {
  setObjectName(QStringLiteral("fmFTP"));
  setAttribute(Qt::WA_DeleteOnClose);
  context_.windows.Add(this, FConnection, kListedMode);
  // Minimised while the console lives in the tray, the window waits in the tray's menu.
  trayMinimizer_ = new TrayMinimizer(*this, context_.windows.Tray());
  // Set before CreatePane, which reads remote to choose the caption text, the root button's sign
  // and the model's drive texts.
  local_.remote = false;
  remote_.remote = true;
  hotList_ = std::make_unique<FtpHotList>(context_, this);
  // Drag temp folders go under the options' data folder, or under the platform data folder when
  // there are no options.
  FTempPathList = std::make_unique<DnDTempFolders>(
      context_.options != nullptr ? context_.options->DataFolder() : platform::DataFolder());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("spPanes"));
  splitter_->setChildrenCollapsible(false);
  CreatePane(local_, "Local");
  CreatePane(remote_, "Remote");
  // Keeps the local pane's share as a percentage. Example: a 300 px local pane in a 606 px
  // splitter with a 6 px handle gives 100 × 300 / 600 = 50. The max(1, …) keeps the divisor from
  // reaching zero.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    const int total = splitter_->width();
    if (total > 0)
      FSpliterPercent = static_cast<int>(std::lround(
          100.0 * local_.panel->width() / std::max(1, total - splitter_->handleWidth())));
  });
  layout->addWidget(splitter_, 1);

  // The actions must exist before the toolbar and the list menu add them.
  CreateActions();
  tbActions = new QToolBar(this);
  tbActions->setObjectName(QStringLiteral("tbActions"));
  tbActions->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tbActions->setIconSize(QSize(32, 32));
  for (QAction* action :
       {actCopyFile, actMoveFile, actNewFolder, actDelete, actRemoteExecute, actRename})
    tbActions->addAction(action);
  layout->addWidget(tbActions);

  sbStatus = new QStatusBar(this);
  sbStatus->setObjectName(QStringLiteral("sbStatus"));
  sbStatus->setSizeGripEnabled(true);
  // Local label first, then remote, each with stretch 1, so the status bar splits evenly between
  // them.
  for (FtpPane* pane : {&local_, &remote_}) {
    pane->status = new QLabel(sbStatus);
    sbStatus->addWidget(pane->status, 1);
  }
  layout->addWidget(sbStatus);

  pmList = new QMenu(this);
  pmList->setObjectName(QStringLiteral("pmList"));
  pmList->addAction(actRename);
  pmList->addAction(actCopyFile);
  pmList->addAction(actDelete);
  pmList->addAction(actMoveFile);
  pmList->addAction(actNewFolder);
  pmList->addSeparator();
  pmList->addAction(actRemoteExecute);

  // The connection is tied to this window, so it ends when the window is destroyed.
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { OnFocusChanged(now); });

  // Texts come first, then stored sort orders, widths and geometry. show() comes before the
  // listings so showEvent sizes the splitter from the real width; an empty path lists the computer
  // level, as the Computer button does.
  AcceptLanguage();
  ReadSettings();
  SetUpDragAndDrop(local_);
  SetUpDragAndDrop(remote_);
  UpdateCaptionBars();
  UpdateExecute();
  show();
  ShowLocalDir({});
  ShowRemoteDir({});
  local_.list->setFocus(Qt::OtherFocusReason);
}

// The shared flag is cleared before anything is torn down, so work still holding it sees the
// window as gone.
TfmFTP::~TfmFTP() {
  alive_->store(false);
  context_.windows.Remove(this);
  // Listings still running end with their sessions.
  for (FtpPane* pane : {&local_, &remote_}) {
    if (pane->lister) pane->lister->Stop();
    pane->lister.reset();
  }
  retired_.clear();
  // Folders made for drags out of the remote pane go with the window.
  FTempPathList.reset();
}

// Widget names come from the prefix, e.g. "pnLocal", "lbRemoteCaption", "actLocalUp", "lvRemote".
// Event filters go on the caption, the path box and its line edit, the list and its viewport.
void TfmFTP::CreatePane(FtpPane& pane, const char* prefix) {
  const QString name = QLatin1String(prefix);
  pane.panel = new QWidget(splitter_);
  pane.panel->setObjectName(QStringLiteral("pn%1").arg(name));
  auto* layout = new QVBoxLayout(pane.panel);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);

  pane.caption = new QLabel(
      pane.remote ? QStringLiteral("Remote side") : QStringLiteral("Local side"), pane.panel);
  pane.caption->setObjectName(QStringLiteral("lb%1Caption").arg(name));
  pane.caption->setMargin(3);
  pane.caption->setAutoFillBackground(true);
  pane.caption->installEventFilter(this);
  layout->addWidget(pane.caption);

  pane.tools = new QToolBar(pane.panel);
  pane.tools->setObjectName(QStringLiteral("tb%1").arg(name));
  pane.tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  pane.tools->setIconSize(QSize(16, 16));
  QStyle* style = this->style();
  pane.actUp = pane.tools->addAction(style->standardIcon(QStyle::SP_FileDialogToParent),
                                     QStringLiteral("Up"));
  pane.actUp->setObjectName(QStringLiteral("act%1Up").arg(name));
  pane.actComputer = pane.tools->addAction(style->standardIcon(QStyle::SP_ComputerIcon),
                                           QStringLiteral("Computer"));
  pane.actComputer->setObjectName(QStringLiteral("act%1Computer").arg(name));
  pane.actRefresh = pane.tools->addAction(style->standardIcon(QStyle::SP_BrowserReload),
                                          QStringLiteral("Refresh"));
  pane.actRefresh->setObjectName(QStringLiteral("act%1Refresh").arg(name));
  // The lambdas keep a pointer to the pane member; it stays valid because each connection's
  // context is this window, which owns the pane.
  FtpPane* p = &pane;
  connect(pane.actUp, &QAction::triggered, this, [this, p] { GoUp(*p); });
  connect(pane.actComputer, &QAction::triggered, this, [this, p] {
    p->list->setFocus();
    ShowDir(*p, {});
  });
  connect(pane.actRefresh, &QAction::triggered, this, [this, p] { ShowDir(*p, p->path); });
  layout->addWidget(pane.tools);

  auto* pathRow = new QHBoxLayout;
  pathRow->setSpacing(2);
  pane.pathBox = new QComboBox(pane.panel);
  pane.pathBox->setObjectName(QStringLiteral("cb%1Path").arg(name));
  pane.pathBox->setEditable(true);
  pane.pathBox->setInsertPolicy(QComboBox::NoInsert);
  pane.pathBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  pane.pathBox->setToolTip(QStringLiteral("Press <Enter> to change directory"));
  pane.pathBox->installEventFilter(this);
  pane.pathBox->lineEdit()->installEventFilter(this);
  connect(pane.pathBox, &QComboBox::activated, this, [this, p](int index) {
    if (p->remote) {
      // A remote folder is opened only when the user confirms it with Enter.
      QApplication::beep();
      return;
    }
    // The chosen item is copied into the edit text so EnterPathBox works from the same text a
    // typed path would give.
    p->pathBox->setEditText(p->pathBox->itemText(index));
    EnterPathBox(*p);
  });
  pane.rootButton = new QToolButton(pane.panel);
  pane.rootButton->setObjectName(QStringLiteral("bt%1Root").arg(name));
  pane.rootButton->setText(pane.remote ? QStringLiteral("\\") : QStringLiteral("/"));
  connect(pane.rootButton, &QToolButton::clicked, this, [this, p] { GoRoot(*p); });
  pane.hotButton = new QToolButton(pane.panel);
  pane.hotButton->setObjectName(QStringLiteral("bt%1HotList").arg(name));
  pane.hotButton->setText(QStringLiteral("*"));
  connect(pane.hotButton, &QToolButton::clicked, this, [this, p] {
    // The point (0, height) is the button's bottom-left corner, so the menu drops down below the
    // button.
    ShowHotList(*p, p->hotButton->mapToGlobal(QPoint(0, p->hotButton->height())));
  });
  pathRow->addWidget(pane.pathBox, 1);
  pathRow->addWidget(pane.rootButton);
  pathRow->addWidget(pane.hotButton);
  layout->addLayout(pathRow);

  pane.model = new FileListModel(pane.remote, this);
  pane.model->setObjectName(QStringLiteral("md%1").arg(name));
  pane.list = new FileListView(pane.panel);
  pane.list->setObjectName(QStringLiteral("lv%1").arg(name));
  pane.list->setModel(pane.model);
  pane.list->setRootIsDecorated(false);
  pane.list->setUniformRowHeights(true);
  pane.list->setItemsExpandable(false);
  pane.list->setAllColumnsShowFocus(true);
  pane.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  pane.list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The view never starts editing on its own; renaming goes through actRename.
  pane.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pane.list->setContextMenuPolicy(Qt::CustomContextMenu);
  pane.list->setDragEnabled(true);
  pane.list->setAcceptDrops(true);
  pane.list->setDragDropMode(QAbstractItemView::DragDrop);
  pane.list->setDefaultDropAction(Qt::CopyAction);
  pane.list->installEventFilter(this);
  pane.list->viewport()->installEventFilter(this);
  QHeaderView* header = pane.list->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setStretchLastSection(false);
  for (int column = 0; column < FileListModel::kColumnCount; ++column)
    header->resizeSection(column, kDefaultColumnWidths[column]);
  // Sorting comes from header clicks through OnHeaderClicked into the model, not from the view's
  // built-in sorting.
  connect(header, &QHeaderView::sectionClicked, this,
          [this, p](int section) { OnHeaderClicked(*p, section); });
  connect(pane.list, &QTreeView::doubleClicked, this, [this, p](const QModelIndex& index) {
    if (index.isValid()) DoClick(*p);
  });
  connect(pane.list, &QWidget::customContextMenuRequested, this, [this, p](const QPoint& point) {
    p->list->setFocus();
    pmList->popup(p->list->viewport()->mapToGlobal(point));
  });
  connect(pane.list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this, p] { UpdateStatus(*p); });
  pane.model->onRename = [this, p](int row, const QString& newName) {
    // The rename runs once the editor has closed: it may wait for the server and show boxes.
    const std::string oldPath = p->model->EntryAt(row).FFileName;
    QMetaObject::invokeMethod(
        this, [this, p, oldPath, newName] { Rename(p->remote, oldPath, newName); },
        Qt::QueuedConnection);
    return false;
  };
  layout->addWidget(pane.list, 1);

  // A single-shot timer: each start() before it fires pushes the relisting of the pane's current
  // folder back by another 500 ms, so bursts of requests give one refresh.
  pane.refreshTimer = new QTimer(this);
  pane.refreshTimer->setSingleShot(true);
  pane.refreshTimer->setInterval(kRefreshDelayMs);
  connect(pane.refreshTimer, &QTimer::timeout, this, [this, p] { ShowDir(*p, p->path); });

  splitter_->addWidget(pane.panel);
}

void TfmFTP::CreateActions() {
  // Each action gets a window-wide shortcut and is added to the window itself, so actions with no
  // toolbar or menu entry (select all, hot list, go to root) still answer their keys. An empty key
  // sets no shortcut.
  const auto make = [this](const char* name, const QString& text, const QKeySequence& key,
                           auto slot) {
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
      action->setShortcut(key);
      action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    return action;
  };
  QStyle* style = this->style();
  actCopyFile = make("actCopyFile", QStringLiteral("Copy (F5)"), QKeySequence(Qt::Key_F5),
                     [this] { StartOperation(false); });
  actCopyFile->setIcon(style->standardIcon(QStyle::SP_ArrowRight));
  actMoveFile = make("actMoveFile", QStringLiteral("Move (F6)"), QKeySequence(Qt::Key_F6),
                     [this] { StartOperation(true); });
  actMoveFile->setIcon(style->standardIcon(QStyle::SP_ArrowForward));
  actNewFolder = make("actNewFolder", QStringLiteral("New folder (F7)"), QKeySequence(Qt::Key_F7),
                      [this] { NewFolder(); });
  actNewFolder->setIcon(style->standardIcon(QStyle::SP_FileDialogNewFolder));
  actDelete = make("actDelete", QStringLiteral("Delete (F8)"), QKeySequence(Qt::Key_F8),
                   [this] { DeleteFiles(); });
  actDelete->setIcon(style->standardIcon(QStyle::SP_TrashIcon));
  actRemoteExecute = make("actRemoteExecute", QStringLiteral("Execute (F9)"),
                          QKeySequence(Qt::Key_F9), [this] { Execute(); });
  actRemoteExecute->setIcon(style->standardIcon(QStyle::SP_MediaPlay));
  actRename = make("actRename", QStringLiteral("Rename"), QKeySequence(Qt::Key_F2),
                   [this] { StartRename(); });
  actRename->setIcon(style->standardIcon(QStyle::SP_FileDialogDetailedView));
  // Focus goes to the active list first so the selection shows where the user is working.
  actSelectAll = make("actSelectAll", QString(), QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
    Active().list->setFocus();
    Active().list->selectAll();
  });
  actShowHotList = make("actShowHotList", QString(), QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
    // The hot list opens at the active list's top-left corner.
    ShowHotList(Active(), Active().list->mapToGlobal(QPoint(0, 0)));
  });
  actGotoRoot = make("actGotoRoot", QString(), QKeySequence(Qt::CTRL | Qt::Key_Backslash),
                     [this] { GoRoot(Active()); });
}

QString TfmFTP::Text(const char* key) const {
  return context_.language.Text(key);
}

// The window title takes the connection's caption. Size units and drive kind texts go into both
// models, and each path box is refreshed under the new texts.
void TfmFTP::AcceptLanguage() {
  context_.language.Apply(this);
  setWindowTitle(context_.language.Format("ftp_main_caption", FConnection->Settings()->Caption));
  FileListTexts texts;
  texts.bytes = Text("ftp_bytes");
  texts.kb = Text("ftp_kb");
  texts.mb = Text("ftp_mb");
  texts.gb = Text("ftp_gb");
  texts.tb = Text("ftp_tb");
  texts.removable = Text("ftp_main_removable");
  texts.fixed = Text("ftp_main_fixed");
  texts.optical = Text("ftp_main_optical");
  for (FtpPane* pane : {&local_, &remote_}) {
    pane->model->SetTexts(texts);
    UpdatePathBox(*pane);
  }
}

// Stored values are forced into range: the splitter share is clamped to 5–95 (0 becomes 5, 120
// becomes 95); a width or height of 100 or less falls back to 640 × 480; the window moves only
// when both left and top are 0 or more.
void TfmFTP::ReadSettings() {
  const OptionsStore* options = context_.options;
  FSpliterPercent = std::clamp(ReadInt(options, kOptFTPSplitterPerSent, 50), 5, 95);
  const int width = ReadInt(options, kOptFTPWidth, 640);
  const int height = ReadInt(options, kOptFTPHeight, 480);
  resize(width > 100 ? width : 640, height > 100 ? height : 480);
  const int left = ReadInt(options, kOptFTPLeft, -1);
  const int top = ReadInt(options, kOptFTPTop, -1);
  if (left >= 0 && top >= 0) move(left, top);
  const auto sort = [&](FtpPane& pane, Option column, Option direction) {
    int c = ReadInt(options, column, 0);
    if (c < 0 || c >= FileListModel::kColumnCount) c = 0;  // -1: never set
    // Without an options store both panes sort ascending.
    const bool ascending = options != nullptr ? options->ReadBool(direction) : true;
    pane.model->Sort(c, ascending);
    pane.list->header()->setSortIndicator(c, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  };
  sort(local_, kOptFTPSortColumnLocal, kOptFTPSortDirectionLocal);
  sort(remote_, kOptFTPSortColumnRemote, kOptFTPSortDirectionRemote);
  // Widths are stored as "180;120;80;130;60". Only the first five parts are used, and a part that
  // is not a positive number keeps that column's current width.
  const auto columns = [&](FtpPane& pane, Option option) {
    if (options == nullptr) return;
    const QStringList widths =
        QString::fromStdString(options->ReadText(option)).split(QLatin1Char(';'));
    for (int i = 0; i < std::min<int>(widths.size(), FileListModel::kColumnCount); ++i) {
      bool ok = false;
      const int w = widths[i].trimmed().toInt(&ok);
      if (ok && w > 0) pane.list->header()->resizeSection(i, w);
    }
  };
  columns(local_, kOptFTPLocalColumns);
  columns(remote_, kOptFTPRemoteColumns);
}

// Without an options store nothing is written. normalGeometry gives the restored size and place
// when the window is maximised; geometry is used only when that is invalid.
void TfmFTP::WriteSettings() {
  OptionsStore* options = context_.options;
  if (options == nullptr) return;
  options->WriteOption(kOptFTPSplitterPerSent, OptionValue(FSpliterPercent));
  options->WriteOption(kOptFTPSortColumnLocal, OptionValue(local_.model->SortColumn()));
  options->WriteOption(kOptFTPSortColumnRemote, OptionValue(remote_.model->SortColumn()));
  const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
  options->WriteOption(kOptFTPWidth, OptionValue(bounds.width()));
  options->WriteOption(kOptFTPHeight, OptionValue(bounds.height()));
  options->WriteOption(kOptFTPLeft, OptionValue(bounds.left()));
  options->WriteOption(kOptFTPTop, OptionValue(bounds.top()));
  options->WriteOption(kOptFTPSortDirectionLocal, OptionValue(local_.model->SortAscending()));
  options->WriteOption(kOptFTPSortDirectionRemote, OptionValue(remote_.model->SortAscending()));
  const auto columns = [&](FtpPane& pane, Option option) {
    QStringList widths;
    for (int i = 0; i < FileListModel::kColumnCount; ++i)
      widths.append(QString::number(pane.list->header()->sectionSize(i)));
    // Written in the same ';'-separated form that ReadSettings parses.
    options->WriteOption(option, OptionValue(widths.join(QLatin1Char(';')).toStdString()));
  };
  columns(local_, kOptFTPLocalColumns);
  columns(remote_, kOptFTPRemoteColumns);
}

// Example: an 806 px splitter with a 6 px handle gives 800; at 30 percent the panes get 240 and
// 560. Before layout the width is 0 or less and nothing is set.
void TfmFTP::ApplySplitter() {
  const int total = splitter_->width() - splitter_->handleWidth();
  if (total <= 0) return;
  const int left = total * FSpliterPercent / 100;
  splitter_->setSizes({left, total - left});
}

// Keeps the stored proportion whenever the window is resized.
void TfmFTP::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplySplitter();
}

// The first show is when the splitter first has its real width.
void TfmFTP::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ApplySplitter();
}

// The active pane's caption takes the highlight colours and the other takes Mid on Light; the test
// compares whether the pane is the remote one with activeRemote_.
void TfmFTP::UpdateCaptionBars() {
  const QPalette palette = QApplication::palette();
  for (FtpPane* pane : {&local_, &remote_}) {
    const bool active = (pane == &remote_) == activeRemote_;
    QPalette colours = pane->caption->palette();
    colours.setColor(QPalette::Window,
                     active ? palette.color(QPalette::Highlight) : palette.color(QPalette::Mid));
    colours.setColor(QPalette::WindowText, active ? palette.color(QPalette::HighlightedText)
                                                  : palette.color(QPalette::Light));
    pane->caption->setPalette(colours);
  }
}

// Nothing happens when the side is unchanged; otherwise the captions and the Execute action are
// refreshed for the new side.
void TfmFTP::SetActive(const FtpPane& pane) {
  if (activeRemote_ == pane.remote) return;
  activeRemote_ = pane.remote;
  UpdateCaptionBars();
  UpdateExecute();
}

// Focus on a pane's list, its path box or anything inside the box (its line edit) makes that pane
// active; focus anywhere else keeps the current side.
void TfmFTP::OnFocusChanged(QWidget* now) {
  if (now == nullptr) return;
  for (FtpPane* pane : {&local_, &remote_}) {
    if (pane->list == nullptr) continue;
    if (now == pane->list || now == pane->pathBox || pane->pathBox->isAncestorOf(now)) {
      SetActive(*pane);
      return;
    }
  }
}

// The pane becomes active first, and the chosen path opens in that same pane with focus on its
// list.
void TfmFTP::ShowHotList(FtpPane& pane, const QPoint& globalPos) {
  FtpPane* p = &pane;
  SetActive(pane);
  hotList_->Popup(globalPos, pane.path, [this, p](const std::string& path) {
    p->list->setFocus(Qt::OtherFocusReason);
    ShowDir(*p, path);
  });
}

// Modal; the object name lets the box be found while it is open.
void TfmFTP::ShowWarning(const QString& text, const QString& title, const char* name) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
  box.setObjectName(QLatin1String(name));
  box.exec();
}

void TfmFTP::ExternalUpdateItems(const std::string& localPath, const std::string& remotePath) {
  // A pane refreshes when the operation touched its folder or one below it.
  if (!localPath.empty() && localPath.find(local_.path) != std::string::npos) UpdateLocal();
  if (!remotePath.empty() && remotePath.find(remote_.path) != std::string::npos) UpdateRemote();
}

// closing_ makes settings, unregistering and the tray notice happen once, however many close
// events arrive. The event is always accepted, so the window is then deleted.
void TfmFTP::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    closing_ = true;
    WriteSettings();
    context_.windows.Remove(this);
    trayMinimizer_->WindowClosed();
  }
  event->accept();
}

}  // namespace qrv::gui
