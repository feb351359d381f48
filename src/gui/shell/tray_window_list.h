// The tray menu's list of feature windows, as the feature windows see it. A window that is
// minimised while the console lives in the tray goes there instead of to the task bar, and
// the tray menu lists it until it closes. Feature windows know only this interface, not the
// main window that owns the tray.
#pragma once

class QWidget;

namespace qrv::gui {

class ITrayWindowList {
 public:
  // Whether minimised windows go to the tray now: the tray icon is in use (option 61) and
  // the desktop has a tray to show it in.
  virtual bool TakesWindows() const = 0;
  // Lists the window (once); it stays listed until RemoveWindow or its destruction.
  virtual void AddWindow(QWidget* window) = 0;
  virtual void RemoveWindow(QWidget* window) = 0;

 protected:
  ITrayWindowList() = default;
  ~ITrayWindowList() = default;
  ITrayWindowList(const ITrayWindowList&) = default;
  ITrayWindowList& operator=(const ITrayWindowList&) = default;
};

}  // namespace qrv::gui
