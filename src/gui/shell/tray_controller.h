// The console's tray icon and its menu: the feature windows minimised to the tray, "Restore
// all", "Minimize all", and the main window's own items.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <vector>

#include "gui/shell/tray_window_list.h"

namespace qrv {
class OptionsStore;
}

namespace qrv::gui {

class TrayController : public QObject, public ITrayWindowList {
  Q_OBJECT

 public:
  TrayController(OptionsStore& options, QIcon icon, QObject* parent = nullptr);
  ~TrayController() override;

  // Shows or removes the icon (option 61). Nothing is shown where the desktop has no tray.
  void SetVisible(bool visible);
  bool Visible() const { return visible_; }
  // Whether the desktop has a tray; tests stand in for one.
  std::function<bool()> trayAvailable;

  // --- The window list (ITrayWindowList).
  // The icon is on and there is a tray to show it in.
  bool TakesWindows() const override;
  // A feature window minimised to the tray; it is listed while it exists.
  void AddWindow(QWidget* window) override;
  void RemoveWindow(QWidget* window) override;
  // The tray goes out of use: windows hidden in it come back, since nothing else could
  // reach them. They stay listed.
  void ReleaseWindows();
  // A balloon message from the tray icon, when the icon is shown.
  void ShowNotice(const QString& title, const QString& text);
  // The windows still listed, oldest first.
  std::vector<QWidget*> Windows() const;

  // The menu with the current windows, newest first when option 62 is on. Rebuilt each time
  // it opens.
  QMenu* Menu() { return &menu_; }
  void RebuildMenu();

  void RestoreAll();
  // Minimises the console's feature windows (onMinimizeAll), or without it the windows listed.
  void MinimizeAll();
  // Minimises every open feature window (the main window's registry of them).
  std::function<void()> onMinimizeAll;

  // The menu's own texts, re-read when the language changes.
  void SetTexts(const QString& restoreAll, const QString& minimizeAll, const QString& showMain,
                const QString& exit);

 Q_SIGNALS:
  // Double click on the icon or its "show" item.
  void ShowMainRequested();
  void ExitRequested();

 private:
  void Prune();

  OptionsStore& options_;
  QIcon icon_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu menu_;
  bool visible_ = false;
  std::vector<QPointer<QWidget>> windows_;
  QString restoreAllText_ = QStringLiteral("Restore all");
  QString minimizeAllText_ = QStringLiteral("Minimize all");
  QString showMainText_ = QStringLiteral("Show the main window");
  QString exitText_ = QStringLiteral("Exit");
};

// Restores a window that was hidden or minimised and brings it to the front.
void RestoreWindow(QWidget* window);

}  // namespace qrv::gui
