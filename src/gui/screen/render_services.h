// What a remote screen window needs from the console besides its connection record: the
// main thread of the windows, the routing of sessions, texts, options, the command channel,
// the main window's other modes and its tray. The main window makes one and opens windows
// with it.
#pragma once

#include <functional>

#include "core/addressbook/connection.h"
#include "core/screen/screen_limits.h"
#include "core/session/server_route.h"
#include "core/wire/main_thread.h"

namespace qrv {
class OptionsStore;
class TCommandProcessor;
}  // namespace qrv

namespace qrv::gui {

class GuiLanguage;
class ITrayWindowList;

struct RenderServices {
  // The IMainThread of the windows' thread (the session thread reports through it).
  IMainThread& mainThread;
  // How the session reaches its server.
  RouteEnvironment route;
  GuiLanguage& language;
  // Hot keys (options 47 to 50) and the toolbar (58, 74); null: their defaults.
  OptionsStore* options = nullptr;
  // Clipboard, monitor list and blank-screen text; null: those commands do nothing.
  TCommandProcessor* commands = nullptr;
  // The main window's StartAction for the modes menu; empty: the menu's modes are disabled.
  std::function<void(const ConnectionPtr& record, int action)> startAction;
  // Whether a mode (action code) has a window yet; empty: none has.
  std::function<bool(int action)> modeAvailable;
  ScreenLimits limits{};
  // The tray the window goes to when minimised; null: it minimises as usual.
  ITrayWindowList* tray = nullptr;
};

}  // namespace qrv::gui
