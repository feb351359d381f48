// The main window: its actions, menus, views and docks, its texts and its layout.
#include "gui/app/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "core/wire/base64_digest.h"
#include "gui/app/connection_delegate.h"
#include "gui/app/console_core.h"
#include "gui/app/group_tree.h"
#include "gui/app/mode_panel.h"
#include "gui/app/rows_drag.h"
#include "gui/lang/gui_language.h"
#include "gui/shell/main_window_shell.h"
#include "gui/shell/panel_layout.h"

namespace qrv::gui {
namespace {

// This ties a mode to the object name and default text of its command.
struct ModeInfo {
  Mode mode;
  const char* name;
  const char* text;
};

// The mode commands, in menu order.
constexpr ModeInfo kModes[] = {
    {Mode::kFullControl, "actFullControl", "&Full control"},
    {Mode::kViewOnly, "actViewOnly", "&View only"},
    {Mode::kFileTransfer, "actFileTransfer", "File &transfer"},
    {Mode::kVideoOverlay, "actVideoOverlay", "Video &overlay"},
    {Mode::kShutdown, "actShutdown", "&Shutdown"},
    {Mode::kTaskManager, "actTaskManager", "Task &manager"},
    {Mode::kRemoteExecute, "actRemoteExecute", "Remote &execute"},
    {Mode::kTelnet, "actTelnet", "Te&lnet"},
    {Mode::kInventory, "actInventory", "&Device inventory"},
    {Mode::kRemoteDesktop, "actRemoteDesktop", "&Remote Desktop"},
    {Mode::kChat, "actChat", "&Chat"},
    {Mode::kRecorderArchive, "actRecorderArchive", "Screen recorder &archive"},
    {Mode::kSendMessage, "actSendMessage", "Send &message"},
};

}  // namespace

TfmMain::TfmMain(GuiLanguage& language, ConsoleCore& core, QWidget* parent)
    : QMainWindow(parent), language_(language), core_(core) {
  setObjectName(QStringLiteral("fmMain"));
  // The context refers to featureWindows_ and modeRegistry_, which are members of this window, so
  // the feature windows must not outlive it. The destructor closes them first.
  features_ = std::make_unique<FeatureContext>(FeatureContext{
      core_.MainThread(), core_.Route(), language_, featureWindows_, &core_.Options(),
      &core_.Commands(), &core_.Book(), &core_.Logons(), &modeRegistry_});
  features_->ping = core_.Ping();
  features_->synchronizeConnections = [this] { SynchronizeConnections(); };
  // Every place that offers modes follows a registration.
  modeRegistry_.onChanged = [this] { AcceptLanguage(); };
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  model_.hintOf = [this](const TQRVConnection& record) { return HintOf(record); };
  model_.onRename = [this](const ListRow& row, const QString& caption) {
    return RenameRow(row, caption);
  };
  model_.onDrop = [this](const DraggedRows& rows, const ListRow& target) {
    OnDropOnRow(rows, target);
  };
  // The order matters. CreateMenus looks up the actions by name, and CreateDocks inserts into the
  // view menu before "actShowMap", so both need the earlier steps.
  CreateActions();
  CreateMenus();
  CreateViews();
  CreateDocks();
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName(QStringLiteral("lbCount"));
  statusBar()->addPermanentWidget(countLabel_);
  connect(&keepAliveTimer_, &QTimer::timeout, this, &TfmMain::OnKeepAlive);
  connect(&thumbnailTimer_, &QTimer::timeout, this, &TfmMain::OnThumbnailTick);
  // The timer only gets its interval of 120 seconds here and is not started.
  keepAliveTimer_.setInterval(std::chrono::seconds(120));
  // ReadLayout uses the docks, the mode panel and the details view, so it must run after they are
  // built.
  ReadLayout();
  shell_ = new MainWindowShell(*this, language_, core_);
  // Minimised feature windows go to the shell's tray from here on.
  featureWindows_.SetTray(&shell_->Tray());
  shell_->CreateCommands();
  InstallLogonHandlers();
  // AcceptLanguage runs last, once the shell exists and can translate its own commands.
  AcceptLanguage();
}

TfmMain::~TfmMain() {
  // Feature windows hold the feature context: they go first, their sessions ending.
  featureWindows_.CloseAll();
  // The tray belongs to the shell, so the feature windows stop pointing at it.
  featureWindows_.SetTray(nullptr);
  // Logons still running report to nobody.
  core_.handlers = LogonHandlers();
  // The address book keeps no callbacks into this window after it is gone.
  core_.Book().OnEntryChanged = nullptr;
  core_.Book().OnListChanged = nullptr;
  core_.Book().FConflictCaption = nullptr;
  core_.Book().FOnExistsOutdatedServers = nullptr;
}

QAction* TfmMain::NewAction(const char* name, const char* text, void (TfmMain::*slot)(),
                            const QKeySequence& shortcut) {
  // The action is owned by this window.
  auto* action = new QAction(QString::fromLatin1(text), this);
  action->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  // A null slot leaves the action unconnected, as with Exit and the disabled commands.
  if (slot != nullptr) connect(action, &QAction::triggered, this, slot);
  // Actions are looked up later by this name. A second action with the same name replaces the
  // first one in the map.
  actions_[name] = action;
  return action;
}

void TfmMain::CreateActions() {
  QStyle* s = style();
  NewAction("actConnect", "&Connect", &TfmMain::OnConnect, QKeySequence(Qt::Key_Return));
  NewAction("actLogon", "&Log on", &TfmMain::OnLogon, QKeySequence(Qt::CTRL | Qt::Key_L))
      ->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
  NewAction("actLogoff", "Log o&ff", &TfmMain::OnLogoff)
      ->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
  NewAction("actRefreshStatus", "&Refresh status", &TfmMain::OnRefreshStatus,
            QKeySequence(Qt::Key_F5))
      ->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
  NewAction("actRelogon", "Log on &again", &TfmMain::OnRelogon);
  NewAction("actAdd", "&Add computer...", &TfmMain::OnAdd, QKeySequence(Qt::Key_Insert))
      ->setIcon(s->standardIcon(QStyle::SP_FileIcon));
  NewAction("actProperties", "&Properties...", &TfmMain::OnProperties,
            QKeySequence(Qt::ALT | Qt::Key_Return))
      ->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
  NewAction("actDefaultProperties", "&Default connection properties...",
            &TfmMain::OnDefaultProperties);
  NewAction("actDelete", "&Delete", &TfmMain::OnDelete, QKeySequence(QKeySequence::Delete))
      ->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
  NewAction("actRename", "Re&name", &TfmMain::OnRename, QKeySequence(Qt::Key_F2));
  NewAction("actAddGroup", "&New group", &TfmMain::OnAddGroup,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N))
      ->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
  NewAction("actDeleteGroup", "&Delete group", &TfmMain::OnDeleteGroup);
  NewAction("actRenameGroup", "&Rename group", &TfmMain::OnRenameGroup);
  NewAction("actImport", "&Import address book...", &TfmMain::OnImport);
  NewAction("actExport", "&Export address book...", &TfmMain::OnExport);
  NewAction("actMerge", "&Merge address book...", &TfmMain::OnMerge);
  NewAction("actWakeOnLan", "&Wake on LAN", &TfmMain::OnWakeOnLan);
  NewAction("actLanguage", "&Language...", &TfmMain::OnLanguage);
  NewAction("actGroupView", "Show in &groups", &TfmMain::OnGroupView)->setCheckable(true);
  NewAction("actFindServers", "&Scan for QRV servers...", &TfmMain::OnFindServers)
      ->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
  NewAction("actExit", "E&xit", nullptr, QKeySequence(QKeySequence::Quit));
  // closing_ makes closeEvent end the console instead of hiding it in the tray.
  connect(actions_["actExit"], &QAction::triggered, this, [this] {
    closing_ = true;
    close();
  });
  // Commands whose windows are not built yet stay disabled.
  for (const char* name : {"actUpdateOutdated", "actShowMap", "actMapAddLayer"}) {
    // The names are compared as string views. Comparing the pointers would compare addresses, not
    // text.
    QAction* action =
        NewAction(name,
                  name == std::string_view("actUpdateOutdated") ? "&Update outdated servers"
                  : name == std::string_view("actShowMap")      ? "Network &map"
                                                                : "Add map &layer",
                  nullptr);
    action->setEnabled(false);
  }
  // This command is also hidden, not just disabled.
  actions_["actUpdateOutdated"]->setVisible(false);

  // The group is exclusive, so only one list style is checked at a time.
  auto* styles = new QActionGroup(this);
  const char* styleNames[] = {"actStyleThumbnails", "actStyleLargeIcons", "actStyleList",
                              "actStyleDetails"};
  const char* styleTexts[] = {"&Thumbnails", "&Large icons", "L&ist", "&Details"};
  const QStyle::StandardPixmap styleIcons[] = {
      QStyle::SP_DesktopIcon, QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogListView,
      QStyle::SP_FileDialogDetailedView};
  for (int i = 0; i < 4; ++i) {
    QAction* action = NewAction(styleNames[i], styleTexts[i], &TfmMain::OnStyleChosen);
    action->setCheckable(true);
    // The index 0 to 3 is the position in the arrays above, in the order thumbnails, large icons,
    // list, details.
    action->setData(i);
    action->setIcon(s->standardIcon(styleIcons[i]));
    styles->addAction(action);
    styleActions_[i] = action;
  }

  for (const ModeInfo& mode : kModes) {
    QAction* action = NewAction(mode.name, mode.text, &TfmMain::OnModeCommand);
    // Each mode command carries its mode's code, so OnModeCommand can act for all of them.
    action->setData(ToActionCode(mode.mode));
    modeActions_[mode.mode] = action;
  }
}

void TfmMain::CreateMenus() {
  auto menu = [this](const char* name, const char* title) {
    QMenu* m = menuBar()->addMenu(QString::fromLatin1(title));
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  QMenu* file = menu("miFile", "&File");
  for (const char* name : {"actImport", "actMerge", "actExport"})
    file->addAction(actions_[name]);
  file->addSeparator();
  file->addAction(actions_["actLanguage"]);
  file->addSeparator();
  QAction* exit = actions_["actExit"];
  // Only the object name changes. The map still holds the action under "actExit".
  exit->setObjectName(QStringLiteral("miExit"));
  file->addAction(exit);

  QMenu* connection = menu("miConnection", "&Connection");
  for (const char* name : {"actConnect", "actLogon", "actLogoff", "actRefreshStatus", "actRelogon"})
    connection->addAction(actions_[name]);
  connection->addSeparator();
  for (const char* name :
       {"actAdd", "actProperties", "actDefaultProperties", "actRename", "actDelete"})
    connection->addAction(actions_[name]);
  connection->addSeparator();
  connection->addAction(actions_["actWakeOnLan"]);
  connection->addAction(actions_["actUpdateOutdated"]);

  QMenu* modes = menu("miModes", "&Modes");
  for (const auto& [mode, action] : modeActions_)
    modes->addAction(action);

  QMenu* groups = menu("miGroups", "&Groups");
  for (const char* name : {"actAddGroup", "actRenameGroup", "actDeleteGroup"})
    groups->addAction(actions_[name]);

  QMenu* view = menu("miView", "&View");
  for (QAction* action : styleActions_)
    view->addAction(action);
  view->addSeparator();
  view->addAction(actions_["actGroupView"]);
  view->addSeparator();
  // The view menu is remembered so that CreateDocks can put the dock toggles in front of
  // "actShowMap".
  viewDockMenu_ = view;
  view->addAction(actions_["actShowMap"]);

  QMenu* tools = menu("miTools", "&Tools");
  tools->addAction(actions_["actFindServers"]);

  auto* toolbar = addToolBar(QStringLiteral("Main"));
  toolbar->setObjectName(QStringLiteral("tbMain"));
  toolbar->setMovable(false);
  toolbar->setIconSize(QSize(20, 20));
  toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (const char* name : {"actAdd", "actProperties", "actDelete"})
    toolbar->addAction(actions_[name]);
  toolbar->addSeparator();
  for (const char* name : {"actLogon", "actLogoff", "actRefreshStatus"})
    toolbar->addAction(actions_[name]);
  toolbar->addSeparator();
  toolbar->addAction(actions_["actAddGroup"]);
  auto* spacer = new QWidget(toolbar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar->addWidget(spacer);
  for (QAction* action : styleActions_)
    toolbar->addAction(action);
  // The style buttons show only their pictures.
  for (QAction* action : styleActions_) {
    // widgetForAction can give null, and only a tool button can change its style.
    if (auto* button = toolbar->widgetForAction(action))
      if (auto* tool = qobject_cast<QToolButton*>(button))
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
}

void TfmMain::CreateViews() {
  stack_ = new QStackedWidget(this);
  // Both views sit in one stack and show the same model. The list style decides which of them is
  // visible.
  iconView_ = new RowsDragView<QListView>(stack_);
  iconView_->setObjectName(QStringLiteral("lvConnections"));
  iconView_->setModel(&model_);
  iconView_->setViewMode(QListView::IconMode);
  iconView_->setMovement(QListView::Static);
  iconView_->setResizeMode(QListView::Adjust);
  iconView_->setWrapping(true);
  iconView_->setFlow(QListView::LeftToRight);
  iconView_->setSpacing(4);
  iconView_->setUniformItemSizes(false);
  iconView_->setLayoutMode(QListView::SinglePass);
  iconView_->setMouseTracking(true);
  iconView_->setWordWrap(true);
  iconDelegate_ = new ConnectionDelegate(iconView_, &model_);
  iconView_->setItemDelegate(iconDelegate_);

  detailsView_ = new RowsDragView<QTreeView>(stack_);
  detailsView_->setObjectName(QStringLiteral("tvConnectionDetails"));
  detailsView_->setModel(&model_);
  detailsView_->setRootIsDecorated(false);
  detailsView_->setUniformRowHeights(true);
  detailsView_->setAlternatingRowColors(true);
  detailsView_->setSortingEnabled(true);
  detailsView_->setIconSize(QSize(18, 18));
  detailsView_->header()->setStretchLastSection(true);
  detailsView_->header()->setSectionsMovable(false);
  detailsDelegate_ = new ConnectionDelegate(detailsView_, &model_);
  detailsView_->setItemDelegate(detailsDelegate_);

  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(iconView_),
                                  static_cast<QAbstractItemView*>(detailsView_)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    // The viewport is set too, because drops land on the viewport widget, not on the view itself.
    view->viewport()->setAcceptDrops(true);  // see ApplyStyle
    view->setDropIndicatorShown(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setEditTriggers(QAbstractItemView::EditKeyPressed);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both views report their events to this window.
    view->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this, &TfmMain::OnActivated);
    connect(view, &QWidget::customContextMenuRequested, this, &TfmMain::ShowContextMenu);
    // The editing mode ends whenever a delegate closes its editor, whether the edit was committed
    // or not.
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { SetEditing(false); });
    stack_->addWidget(view);
  }
  connect(iconView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfmMain::UpdateCommands);
  connect(detailsView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfmMain::UpdateCommands);
  // Both views show one model; they share one selection.
  detailsView_->setSelectionModel(iconView_->selectionModel());
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    for (int row = 0; row < model_.RowCountAll(); ++row) {
      // After a reset, title rows span the whole width of the details view.
      if (model_.RowAt(row).kind == RowKind::kTitle)
        detailsView_->setFirstColumnSpanned(row, QModelIndex(), true);
    }
  });
  connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] {
    // Rows can move on a layout change, so each row's span is set again, on or off.
    for (int row = 0; row < model_.RowCountAll(); ++row)
      detailsView_->setFirstColumnSpanned(row, QModelIndex(),
                                          model_.RowAt(row).kind == RowKind::kTitle);
    // The status line counts rows, so it is refreshed whenever they are reordered.
    UpdateStatusLine();
  });
  setCentralWidget(stack_);
}

void TfmMain::CreateDocks() {
  groupsDock_ = new QDockWidget(QStringLiteral("Groups"), this);
  groupsDock_->setObjectName(QStringLiteral("dpGroups"));
  tree_ = new GroupTree(groupsDock_);
  groupsDock_->setWidget(tree_);
  addDockWidget(Qt::LeftDockWidgetArea, groupsDock_);
  tree_->onGroupChosen = [this](const std::string& groupId) { ChangeCurrentGroup(groupId); };
  tree_->onDrop = [this](const DraggedRows& rows, const std::string& target) {
    MoveRows(rows, target);
  };
  tree_->onRename = [this](const std::string& groupId, const QString& caption) {
    return RenameGroup(groupId, caption);
  };
  tree_->onEditing = [this](bool editing) { SetEditing(editing); };

  modesDock_ = new QDockWidget(QStringLiteral("Modes"), this);
  modesDock_->setObjectName(QStringLiteral("dpModes"));
  modes_ = new ModePanel(modesDock_);
  modesDock_->setWidget(modes_);
  addDockWidget(Qt::LeftDockWidgetArea, modesDock_);
  // The modes dock sits below the groups dock.
  splitDockWidget(groupsDock_, modesDock_, Qt::Vertical);
  std::vector<QAction*> modeList;
  for (const auto& [mode, action] : modeActions_)
    modeList.push_back(action);
  // The panel gets every mode command, together with the choice of buttons stored in the options.
  modes_->SetModes(modeList, ParseModeButtons(core_.Options().ReadText(kOptModePanelButtons)));
  modes_->onModeStarted = [this](Mode mode) { StartRemoteControl(mode); };
  modes_->onThumbnailSizeChosen = [this](int size) {
    // The size is stored before the avatars are rebuilt at it.
    core_.Options().WriteOption(kOptAvatarSize, OptionValue(size));
    ReBuildAvatars();
  };
  // The docks' own toggle actions are named so the translated texts can reach them.
  QAction* showGroups = groupsDock_->toggleViewAction();
  showGroups->setObjectName(QStringLiteral("actShowGroups"));
  QAction* showModes = modesDock_->toggleViewAction();
  showModes->setObjectName(QStringLiteral("actShowModes"));
  viewDockMenu_->insertAction(actions_["actShowMap"], showGroups);
  viewDockMenu_->insertAction(actions_["actShowMap"], showModes);
  viewDockMenu_->insertSeparator(actions_["actShowMap"]);
}

void TfmMain::AcceptLanguage() {
  language_.Apply(this);
  setWindowTitle(language_.Text("main_caption_full"));
  statusBar()->showMessage(language_.Text("main_status_ready"));
  model_.SetGroupTitles({language_.Text("main_group_groups"), language_.Text("main_group_online"),
                         language_.Text("main_group_other")});
  model_.SetColumnTitles({language_.Text("main_column_name"), language_.Text("main_column_host"),
                          language_.Text("main_column_address")});
  const QString notAvailable = language_.Text("main_mode_not_available");
  for (const auto& [mode, action] : modeActions_) {
    const bool available = modeRegistry_.IsModeAvailable(mode);
    action->setEnabled(available);
    // An available mode shows its text without the mnemonic, so "&Full control" becomes "Full
    // control". An unavailable one shows the "not available" text instead.
    action->setToolTip(available ? action->text().remove(QLatin1Char('&')) : notAvailable);
  }
  // These commands are never enabled here, so they always carry the "not available" tooltip.
  for (const char* name : {"actShowMap", "actMapAddLayer", "actUpdateOutdated"})
    actions_[name]->setToolTip(notAvailable);
  // The shell may not exist yet when this runs during construction.
  if (shell_ != nullptr) shell_->AcceptLanguage();
  UpdateStatusLine();
}

void TfmMain::ReadLayout() {
  const OptionsStore& o = core_.Options();
  // The stored size is never below 640 by 420.
  resize(std::max(640, o.ReadInt(kOptMainWidth)), std::max(420, o.ReadInt(kOptMainHeight)));
  move(o.ReadInt(kOptMainLeft), o.ReadInt(kOptMainTop));
  const QByteArray state = DecodePanelLayout(o.ReadText(kOptFloatPanels));
  // An empty or undecodable state keeps the default dock layout.
  if (!state.isEmpty()) restoreState(state);
  // Dock visibility is set after restoreState, so the stored flags win over the restored state.
  groupsDock_->setVisible(o.ReadBool(kOptDockGroupVisible));
  modesDock_->setVisible(o.ReadBool(kOptDockModesVisible));
  // The groups dock is at least 120 wide.
  resizeDocks({groupsDock_}, {std::max(120, o.ReadInt(kOptDockGroupWidth))}, Qt::Horizontal);
  model_.SetGrouping(o.ReadBool(kOptGroupView));
  actions_["actGroupView"]->setChecked(model_.Grouping());
  model_.sort(o.ReadInt(kOptConnectionsSortColumn),
              o.ReadBool(kOptConnectionsSortDirection) ? Qt::AscendingOrder : Qt::DescendingOrder);
  // The stored thumbnail size is kept within the mode panel's range.
  const int size = std::clamp(o.ReadInt(kOptAvatarSize), ModePanel::kMinThumbnailSize,
                              ModePanel::kMaxThumbnailSize);
  modes_->SetThumbnailSize(size);
  modes_->SelectMode(ModePanel::ModeAtPanelIndex(o.ReadInt(kOptActionButton)));
  const QStringList widths = QString::fromStdString(o.ReadText(kOptConnectionListColumnsWidth))
                                 .split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (int i = 0; i < widths.size() && i < ConnectionListModel::kColumnCount; ++i) {
    const int width = widths[i].toInt();
    if (width > 10) detailsView_->setColumnWidth(i, width);
  }
  // The default widths apply only when nothing is stored.
  if (widths.isEmpty()) {
    detailsView_->setColumnWidth(0, 260);
    detailsView_->setColumnWidth(1, 200);
  }
  const ListStyle chosen = ListStyleFromOption(o.ReadInt(kOptListStyle));
  // The style is set together with the thumbnail size and the screen's pixel ratio before the
  // matching view is shown.
  model_.SetStyle(chosen, size, devicePixelRatioF());
  ApplyStyle();
}

void TfmMain::StoreLayout() {
  OptionsStore& o = core_.Options();
  o.WriteOption(kOptMainWidth, OptionValue(width()));
  o.WriteOption(kOptMainHeight, OptionValue(height()));
  o.WriteOption(kOptMainLeft, OptionValue(x()));
  o.WriteOption(kOptMainTop, OptionValue(y()));
  // 2 means maximised and 0 means normal.
  o.WriteOption(kOptMainWindowState, OptionValue(isMaximized() ? 2 : 0));
  o.WriteOption(kOptDockGroupWidth, OptionValue(groupsDock_->width()));
  o.WriteOption(kOptDockModesWidth, OptionValue(modesDock_->width()));
  o.WriteOption(kOptDockGroupVisible, OptionValue(groupsDock_->isVisible()));
  o.WriteOption(kOptDockModesVisible, OptionValue(modesDock_->isVisible()));
  o.WriteOption(kOptFloatPanels, OptionValue(EncodePanelLayout(saveState())));
  QStringList widths;
  for (int i = 0; i < ConnectionListModel::kColumnCount; ++i)
    widths.append(QString::number(detailsView_->columnWidth(i)));
  o.WriteOption(kOptConnectionListColumnsWidth,
                OptionValue(widths.join(QLatin1Char(',')).toStdString()));
  o.WriteOption(kOptLastGroupId, OptionValue(core_.Book().CurrentGroupId()));
  o.WriteOption(kOptConnectionsSortColumn, OptionValue(model_.SortColumn()));
  // true means ascending, the same as ReadLayout reads it.
  o.WriteOption(kOptConnectionsSortDirection,
                OptionValue(model_.SortOrder() == Qt::AscendingOrder));
  o.WriteOption(kOptActionButton, OptionValue(ModePanel::PanelIndex(modes_->CheckedMode())));
}

void TfmMain::closeEvent(QCloseEvent* event) {
  // An ordinary close goes to the tray when the shell chooses to. Only Exit, or a close while
  // closing_ is set, ends the console.
  if (!closing_ && shell_->CloseToTray()) {
    event->ignore();
    return;
  }
  // The layout is stored before saving, so a cancelled save still keeps it.
  StoreLayout();
  if (!Save(SaveMoment::kClosing)) {
    // Cancel: the console stays, with everything it holds.
    closing_ = false;
    event->ignore();
    return;
  }
  // The timers stop only once the close is certain.
  keepAliveTimer_.stop();
  thumbnailTimer_.stop();
  shell_->Closed();
  event->accept();
}

void TfmMain::UpdateStatusLine() {
  int entries = 0;
  int online = 0;
  // Every row is counted, title rows excepted. An entry counts as online when it is listed in the
  // logged-on group.
  for (int row = 0; row < model_.RowCountAll(); ++row) {
    const ListRow& r = model_.RowAt(row);
    if (r.kind != RowKind::kEntry) continue;
    ++entries;
    if (r.listGroup == kListGroupLoggedOn) ++online;
  }
  countLabel_->setText(language_.Format("main_status_count", entries, online));
}

}  // namespace qrv::gui
