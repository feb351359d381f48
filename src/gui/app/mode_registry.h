// The modes that have their windows: a feature registers the start of its mode here, and
// every place that offers modes (the main window's menus and mode panel, the hint window,
// the shortcut submenu, the command line, the screen window's modes menu) asks it whether a
// mode is available, so that they all agree.
#pragma once

#include <functional>
#include <map>

#include "core/addressbook/connection.h"
#include "core/addressbook/mode.h"

namespace qrv::gui {

class ModeRegistry {
 public:
  using Starter = std::function<void(const ConnectionPtr&)>;

  // Main thread. The mode's window opens through start from now on (a later registration
  // replaces an earlier one); onChanged runs.
  void Register(Mode mode, Starter start);

  // Whether the mode can be started on the entry: its window is registered. entry may be
  // null where the question is asked for entries in general (menus over a selection).
  bool IsModeAvailable(Mode mode, const TQRVConnection* entry = nullptr) const;

  // Runs the mode's start on the entry; false when the mode is not available. What the start
  // throws reaches the caller (the main window shows it).
  bool Start(Mode mode, const ConnectionPtr& entry) const;

  // Told after every registration (the main window updates its commands).
  std::function<void()> onChanged;

 private:
  std::map<Mode, Starter> starts_;
};

}  // namespace qrv::gui
