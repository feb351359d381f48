// The tray icon and the tray menu's window list.
#include "gui/shell/tray_controller.h"

#include <algorithm>

#include "core/addressbook/options_store.h"

namespace qrv::gui {

// Clears only the minimised bit, so a maximised window comes back maximised; a null pointer, such
// as a menu target whose window was deleted, is ignored.
void RestoreWindow(QWidget* window) {
  if (window == nullptr) return;
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

// The menu is rebuilt each time it is about to show, and once now so that it is complete before it
// first opens.
TrayController::TrayController(OptionsStore& options, QIcon icon, QObject* parent)
    : QObject(parent), options_(options), icon_(std::move(icon)) {
  trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  menu_.setObjectName(QStringLiteral("pmTray"));
  connect(&menu_, &QMenu::aboutToShow, this, &TrayController::RebuildMenu);
  RebuildMenu();
}

TrayController::~TrayController() {
  if (tray_ != nullptr) tray_->hide();
}

// visible_ records the request even where there is no tray, so TakesWindows checks the tray as
// well. The icon is created on the first show and later only hidden.
void TrayController::SetVisible(bool visible) {
  visible_ = visible;
  if (!visible) {
    if (tray_ != nullptr) tray_->hide();
    return;
  }
  if (tray_ == nullptr) {
    tray_ = new QSystemTrayIcon(icon_, this);
    tray_->setContextMenu(&menu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              // A single click (Trigger) and a double click both ask for the main window.
              if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                Q_EMIT ShowMainRequested();
            });
  }
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
}

bool TrayController::TakesWindows() const {
  // An empty trayAvailable counts as no tray.
  return visible_ && trayAvailable && trayAvailable();
}

// A window already listed keeps its first place, so adding it twice does not add a second entry.
void TrayController::AddWindow(QWidget* window) {
  Prune();
  const bool listed = std::any_of(windows_.begin(), windows_.end(),
                                  [window](const QPointer<QWidget>& w) { return w == window; });
  if (!listed) windows_.emplace_back(window);
}

void TrayController::RemoveWindow(QWidget* window) {
  // Also drops entries whose windows were deleted.
  std::erase_if(windows_,
                [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
}

void TrayController::ReleaseWindows() {
  // Only hidden windows are restored; minimised windows that are still visible stay as they are.
  for (QWidget* window : Windows())
    if (window->isHidden()) RestoreWindow(window);
}

void TrayController::Prune() {
  std::erase_if(windows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

// Skips deleted windows without removing their entries.
std::vector<QWidget*> TrayController::Windows() const {
  std::vector<QWidget*> alive;
  for (const QPointer<QWidget>& window : windows_)
    if (window) alive.push_back(window);
  return alive;
}

void TrayController::RebuildMenu() {
  Prune();
  menu_.clear();
  std::vector<QWidget*> listed = Windows();
  // With option 62 the list is reversed, so the newest window comes first.
  if (options_.ReadBool(kOptTrayMenuInvert)) std::reverse(listed.begin(), listed.end());
  for (QWidget* window : listed) {
    const QIcon icon = window->windowIcon().isNull() ? icon_ : window->windowIcon();
    // Held as a QPointer, so an item for a window deleted before the click restores nothing.
    QPointer<QWidget> target(window);
    menu_.addAction(icon, window->windowTitle(), this, [target] { RestoreWindow(target); });
  }
  if (!listed.empty()) menu_.addSeparator();
  menu_.addAction(restoreAllText_, this, &TrayController::RestoreAll);
  menu_.addAction(minimizeAllText_, this, &TrayController::MinimizeAll);
  menu_.addSeparator();
  menu_.addAction(showMainText_, this, &TrayController::ShowMainRequested);
  menu_.addAction(exitText_, this, &TrayController::ExitRequested);
}

void TrayController::RestoreAll() {
  for (QWidget* window : Windows())
    RestoreWindow(window);
}

void TrayController::MinimizeAll() {
  // When onMinimizeAll is set, it replaces minimising the listed windows.
  if (onMinimizeAll) {
    onMinimizeAll();
    return;
  }
  for (QWidget* window : Windows())
    window->showMinimized();
}

void TrayController::SetTexts(const QString& restoreAll, const QString& minimizeAll,
                              const QString& showMain, const QString& exit) {
  restoreAllText_ = restoreAll;
  minimizeAllText_ = minimizeAll;
  showMainText_ = showMain;
  exitText_ = exit;
  // Rebuilt so that the new texts show at once.
  RebuildMenu();
}

void TrayController::ShowNotice(const QString& title, const QString& text) {
  // Nothing is shown while the icon is hidden or was never created.
  if (tray_ != nullptr && tray_->isVisible()) tray_->showMessage(title, text);
}

}  // namespace qrv::gui
