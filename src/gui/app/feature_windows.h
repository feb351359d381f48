// The open feature windows of the console (remote screen, and the file manager, task manager,
// chat, ... as they come): each registered with its entry and mode, so that the main window
// can bring up the open window of an entry and mode instead of opening a second one, close
// the windows of an entry, minimise them all to the tray and close them all when the console
// ends. The main window owns it; feature windows reach it through the feature context.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/addressbook/mode.h"

namespace qrv::gui {

class ITrayWindowList;

class FeatureWindows {
 public:
  FeatureWindows() = default;
  // Closes the windows still open (CloseAll).
  ~FeatureWindows();

  FeatureWindows(const FeatureWindows&) = delete;
  FeatureWindows& operator=(const FeatureWindows&) = delete;

  // UI thread, as everything here. Lists the window for the entry in the mode until Remove
  // or its destruction. A window that serves several modes (the remote screen window: full
  // control and view only) is listed under one of them.
  void Add(QWidget* window, const ConnectionPtr& entry, Mode mode);
  // Lists a window of no entry and no mode (the server search): it is closed with all the
  // others when the console ends, and Find, WindowsOf and CloseAll of a mode never return it.
  void AddTool(QWidget* window);
  // The window has accepted its close: Find no longer returns it.
  void Remove(QWidget* window);

  // The open window of the entry in the mode; null when there is none.
  QWidget* Find(const TQRVConnection* entry, Mode mode) const;
  // The open windows, oldest first; all, or those of one entry.
  std::vector<QWidget*> Windows() const;
  std::vector<QWidget*> WindowsOf(const TQRVConnection* entry) const;

  // Asks every window of the entry to close (each ends its session as its close does).
  void CloseAllOf(const TQRVConnection* entry);
  // Minimises every open window; while the console lives in the tray they go there.
  void MinimizeAll();
  // Deletes every open window (of the mode, when one is given) at once: the console ends.
  void CloseAll(std::optional<Mode> mode = std::nullopt);

  // The tray that minimised feature windows go to; null: none (they minimise as usual).
  void SetTray(ITrayWindowList* tray) noexcept { tray_ = tray; }
  ITrayWindowList* Tray() const noexcept { return tray_; }

 private:
  struct Listed {
    QPointer<QWidget> window;
    const TQRVConnection* entry = nullptr;  // compared only, never followed
    Mode mode = Mode::kFullControl;
    bool tool = false;  // of no entry and no mode
  };
  void Prune() const;

  mutable std::vector<Listed> windows_;
  ITrayWindowList* tray_ = nullptr;
};

}  // namespace qrv::gui
