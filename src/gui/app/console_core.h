// The core objects of the console, made once at start and handed to the main window: the
// options, the address book, the logon service on the Qt event loop, and the requests to
// logged-on servers. The window answers the logon's questions through LogonHandlers.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/addressbook/connection_manager.h"
#include "core/addressbook/options_store.h"
#include "core/session/command_processor.h"
#include "core/session/logon_service.h"
#include "core/session/server_route.h"
#include "core/session/session_environment.h"
#include "gui/app/qt_main_thread.h"
#include "gui/app/server_requests.h"

namespace qrv::gui {

struct ConsoleSetup {
  std::filesystem::path dataFolder;
  // Replaces the ICMP echo of logons (tests); empty: the real one.
  std::function<bool(const std::string& host)> ping;
  // The requests to logged-on servers; null: the command channel.
  std::unique_ptr<IServerRequests> requests;
};

// What the logon service asks of the window; each may be empty (then: cancel, nothing).
struct LogonHandlers {
  std::function<std::optional<PasswordAnswer>(TQRVConnection&)> askPassword;
  std::function<std::optional<AccountAnswer>(TQRVConnection&)> askAccount;
  std::function<void(TQRVConnection&, Mode action)> startAction;
  std::function<void(TQRVConnection&)> attemptEnded;
};

class ConsoleCore {
 public:
  // GUI thread. Loads nothing: the window loads the address book when it starts.
  explicit ConsoleCore(ConsoleSetup setup);
  // Stops every logon and waits for the logon threads.
  ~ConsoleCore();

  ConsoleCore(const ConsoleCore&) = delete;
  ConsoleCore& operator=(const ConsoleCore&) = delete;

  OptionsStore& Options() { return options_; }
  TQRVConnectionManager& Book() { return book_; }
  QtMainThread& MainThread() { return mainThread_; }
  LogonService& Logons() { return *logons_; }
  IServerRequests& Requests() { return *requests_; }
  TCommandProcessor& Commands() { return *commands_; }
  // What sessions take from the options, read when the console started.
  const SessionEnvironment& Environment() const { return environment_; }
  // How sessions reach their servers: cascades through the address book, the code page and
  // the callback port of the options (the port as it is now).
  RouteEnvironment Route() const;
  // The ping of ConsoleSetup; empty: the real ICMP echo.
  const std::function<bool(const std::string& host)>& Ping() const { return ping_; }
  LogonHandlers handlers;

 private:
  OptionsStore options_;
  TQRVConnectionManager book_;
  SessionEnvironment environment_;
  std::function<bool(const std::string& host)> ping_;
  QtMainThread mainThread_;
  std::unique_ptr<TCommandProcessor> commands_;
  std::unique_ptr<IServerRequests> requests_;
  std::unique_ptr<LogonService> logons_;
};

}  // namespace qrv::gui
