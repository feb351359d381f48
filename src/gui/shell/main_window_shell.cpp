// The tray, options, hints, shortcuts and update check of the main window.
#include "gui/shell/main_window_shell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>

#include "core/addressbook/options_store.h"
#include "gui/app/console_core.h"
#include "gui/app/main_window.h"
#include "gui/hint/hint_picture_request.h"
#include "gui/lang/gui_language.h"
#include "gui/options/options_dialog.h"
#include "gui/shell/desktop_shortcut.h"
#include "gui/shell/panel_layout.h"

namespace qrv::gui {
namespace {

// The shortcut menu's items: the modes a command line can start, by object name. Their texts
// are the main window's language section's.
struct ShortcutItem {
  // The mode a shortcut made from this item starts.
  Mode mode;
  const char* name;
};
// One submenu item per entry, in this order; each item's text comes from its object name.
constexpr ShortcutItem kShortcutItems[] = {
    {Mode::kFullControl, "miShortcutFullControl"},
    {Mode::kViewOnly, "miShortcutViewOnly"},
    {Mode::kFileTransfer, "miShortcutFileTransfer"},
    {Mode::kShutdown, "miShortcutShutdown"},
    {Mode::kTaskManager, "miShortcutTaskManager"},
    {Mode::kRemoteExecute, "miShortcutRemoteExecute"},
    {Mode::kTelnet, "miShortcutTelnet"},
    {Mode::kInventory, "miShortcutInventory"},
    {Mode::kRemoteDesktop, "miShortcutRemoteDesktop"},
    {Mode::kChat, "miShortcutChat"},
    {Mode::kRecorderArchive, "miShortcutArchive"},
    {Mode::kSendMessage, "miShortcutSendMessage"},
};

}  // namespace

// The tray is built before AcceptLanguage, which sets its texts. shortcutActions_ is still empty
// here, so the UpdateShortcutCommands inside AcceptLanguage does nothing until CreateCommands
// fills it.
MainWindowShell::MainWindowShell(TfmMain& window, GuiLanguage& language, ConsoleCore& core)
    : QObject(&window), window_(window), language_(language), core_(core) {
  // By default the user's desktop; tests replace the function.
  desktopFolder = [] { return DesktopFolder(); };
  QIcon icon = QApplication::windowIcon();
  // Falls back to a standard computer icon when the application has no icon.
  if (icon.isNull()) icon = window.style()->standardIcon(QStyle::SP_ComputerIcon);
  tray_ = std::make_unique<TrayController>(core.Options(), icon);
  // "Minimize all" sends every open feature window to the tray, not only those listed there.
  tray_->onMinimizeAll = [this] { window_.Windows().MinimizeAll(); };
  AcceptLanguage();
  connect(tray_.get(), &TrayController::ShowMainRequested, this,
          [this] { RestoreWindow(&window_); });
  // closing_ is set before close(), so it is already true when the close is handled.
  connect(tray_.get(), &TrayController::ExitRequested, this, [this] {
    window_.closing_ = true;
    window_.close();
  });

  HintServices services;
  services.mainWindowActive = [this] { return window_.isActiveWindow(); };
  services.requestPicture = [this](const ConnectionPtr& record, int width,
                                   std::function<void(const QImage&)> onPicture) {
    RequestHintPicture(core_.Commands(), record, width, std::move(onPicture));
  };
  services.startAction = [this](const ConnectionPtr& record, Mode mode) {
    window_.StartRemoteControl(mode, record);
  };
  services.modeAvailable = [this](Mode mode, const ConnectionPtr& record) {
    return window_.IsModeAvailable(mode, record.get());
  };
  hints_ = std::make_unique<HintController>(language, core.Options(), std::move(services));
  // Maps a view index to its record: an invalid index, a row beyond the model's rows, or a row of
  // any kind other than an entry gives nullptr.
  const auto recordAt = [this](const QModelIndex& index) -> ConnectionPtr {
    if (!index.isValid() || index.row() >= window_.model_.RowCountAll()) return nullptr;
    const ListRow& row = window_.model_.RowAt(index.row());
    return row.kind == RowKind::kEntry ? row.record : nullptr;
  };
  // Both views share the same index-to-record mapping.
  hints_->Attach(window.iconView_, recordAt);
  hints_->Attach(window.detailsView_, recordAt);

  updates_ = std::make_unique<UpdatePrompt>(language, core.Options(), &window);
}

MainWindowShell::~MainWindowShell() = default;

// Options and the update check go just before Exit, with a separator between them and Exit; when
// no File menu is found, the actions are created but placed nowhere.
void MainWindowShell::CreateCommands() {
  QMenu* file = window_.menuBar()->findChild<QMenu*>(QStringLiteral("miFile"));
  QAction* exit = window_.actions_["actExit"];
  auto* options = new QAction(QStringLiteral("&Options..."), &window_);
  options->setObjectName(QStringLiteral("actOptions"));
  connect(options, &QAction::triggered, this, &MainWindowShell::OnOptions);
  auto* updates = new QAction(QStringLiteral("Check for &updates on the web"), &window_);
  updates->setObjectName(QStringLiteral("actCheckUpdates"));
  connect(updates, &QAction::triggered, this, &MainWindowShell::OnCheckUpdates);
  if (file != nullptr) {
    file->insertAction(exit, options);
    file->insertAction(exit, updates);
    file->insertSeparator(exit);
  }

  QMenu* connection = window_.menuBar()->findChild<QMenu*>(QStringLiteral("miConnection"));
  if (connection != nullptr) {
    QMenu* shortcuts = connection->addMenu(QStringLiteral("Create &shortcut on desktop"));
    shortcuts->setObjectName(QStringLiteral("miCreateShortcut"));
    for (const ShortcutItem& item : kShortcutItems) {
      // Created with no text.
      QAction* action = shortcuts->addAction(QString());
      action->setObjectName(QString::fromLatin1(item.name));
      // The caption is read when the item is triggered, so it follows the current language; every
      // '&' is removed, so "&Chat" becomes "Chat".
      connect(action, &QAction::triggered, this, [this, action, mode = item.mode] {
        CreateShortcuts(mode, action->text().remove(QLatin1Char('&')));
      });
      // One action per mode; UpdateShortcutCommands walks this map.
      shortcutActions_[item.mode] = action;
    }
  }
  // Sets the first enabled states and tooltips.
  UpdateShortcutCommands();
}

// Runs again on each language change, so the shortcut tooltips pick up the new texts as well.
void MainWindowShell::AcceptLanguage() {
  tray_->SetTexts(language_.Text("main_tray_restore_all"), language_.Text("main_tray_minimize_all"),
                  language_.Text("main_tray_show_main"), language_.Text("main_tray_exit"));
  UpdateShortcutCommands();
}

void MainWindowShell::UpdateShortcutCommands() {
  // A shortcut to a mode without its window would open nothing.
  const QString notAvailable = language_.Text("main_mode_not_available");
  for (const auto& [mode, action] : shortcutActions_) {
    const bool available = window_.IsModeAvailable(mode);
    action->setEnabled(available);
    // An available item shows its caption without '&' as its tooltip; an unavailable one shows the
    // not-available text.
    action->setToolTip(available ? action->text().remove(QLatin1Char('&')) : notAvailable);
  }
}

void MainWindowShell::Start() {
  OptionsStore& o = core_.Options();
  tray_->SetVisible(o.ReadBool(kOptUseTray));
  // A stored minimised state opens as normal.
  if (o.ReadInt(kOptMainWindowState) == 2) window_.setWindowState(Qt::WindowMaximized);
  // The modes dock is at least 120 pixels wide: a stored 80 gives 120, a stored 300 gives 300.
  window_.resizeDocks({window_.modesDock_}, {std::max(120, o.ReadInt(kOptDockModesWidth))},
                      Qt::Horizontal);
  updates_->CheckAutomatically(Today());
}

// Switching off quit-on-last-window keeps the application running while its only visible window is
// hidden. The setting stays off until ApplyOptions turns the tray off; Closed reads it to decide
// whether to quit itself.
bool MainWindowShell::CloseToTray() {
  // Without a tray to come back from, hiding would leave a console nobody can reach.
  if (!tray_->TakesWindows()) return false;
  QApplication::setQuitOnLastWindowClosed(false);
  hints_->CloseAll();
  window_.hide();
  return true;
}

void MainWindowShell::Closed() {
  hints_->CloseAll();
  tray_->SetVisible(false);
  // Once CloseToTray has switched off the automatic quit, the application is ended here; otherwise
  // Qt's last-window rule ends it.
  if (!QApplication::quitOnLastWindowClosed()) QCoreApplication::quit();
}

// Feature pages are added before the dialog runs. On cancel nothing is applied; otherwise the
// shell's own changes are applied before the features' callback.
void MainWindowShell::OnOptions() {
  TfmOptions dialog(language_, core_.Options(), &window_);
  if (addOptionsPages) addOptionsPages(dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  const OptionsChanges& changes = dialog.Changes();
  ApplyOptions(changes.grouping, changes.tray, changes.thumbnails);
  if (optionsApplied) optionsApplied(changes);
}

// Each flag says whether that group of options changed; the values are read back from the options
// store.
void MainWindowShell::ApplyOptions(bool grouping, bool tray, bool thumbnails) {
  OptionsStore& o = core_.Options();
  if (grouping) {
    QAction* action = window_.actions_["actGroupView"];
    action->setChecked(o.ReadBool(kOptGroupView));
    window_.OnGroupView();
  }
  if (tray) {
    const bool on = o.ReadBool(kOptUseTray);
    // Switching the tray off first brings the window back from it.
    if (!on) {
      RestoreWindow(&window_);
      tray_->ReleaseWindows();
      QApplication::setQuitOnLastWindowClosed(true);
    }
    tray_->SetVisible(on);
  }
  // Restarts the thumbnail timer when the thumbnail options changed.
  if (thumbnails) window_.StartThumbnailTimer();
}

void MainWindowShell::OnCheckUpdates() {
  updates_->CheckNow(Today());
}

// One shortcut per selected entry, all to the running executable. The first failure shows its
// error and stops the rest; shortcuts written before it stay.
void MainWindowShell::CreateShortcuts(Mode mode, const QString& menuCaption) {
  const std::filesystem::path folder = desktopFolder();
  const std::string program = QCoreApplication::applicationFilePath().toStdString();
  for (const ConnectionPtr& record : window_.SelectedEntries()) {
    ShortcutRequest request;
    request.programPath = program;
    request.internalId = record->FInternalID;
    request.caption = record->Settings()->Caption;
    request.menuCaption = menuCaption.toStdString();
    request.mode = mode;
    std::string error;
    if (!CreateDesktopShortcut(folder, request, &error)) {
      QMessageBox::warning(&window_, language_.Text("error"), QString::fromStdString(error));
      return;
    }
  }
}

OptionDate MainWindowShell::Today() const {
  // Built from the system's local date, field by field.
  const QDate today = QDate::currentDate();
  return OptionDate(std::chrono::year(today.year()),
                    std::chrono::month(static_cast<unsigned>(today.month())),
                    std::chrono::day(static_cast<unsigned>(today.day())));
}

}  // namespace qrv::gui
