// The core objects of the console.
#include "gui/app/console_core.h"

#include "core/base/log.h"
#include "core/session/logon_environment.h"
#include "core/session/session_environment.h"
#include "gui/app/command_channel_requests.h"

namespace qrv::gui {

ConsoleCore::ConsoleCore(ConsoleSetup setup)
    : options_(setup.dataFolder),
      book_(setup.dataFolder / "connections_3.4.xml", &options_),
      environment_(ReadSessionEnvironment(options_)) {
  // Reported like any option value that does not convert: the default serves.
  if (!environment_.unknownCodePage.empty()) {
    Log(LogLevel::kWarning, "the code page \"" + environment_.unknownCodePage +
                                "\" of the options is unknown; WINDOWS-1252 is used");
  }
  CommandEnvironment commandEnvironment(environment_.Route(book_));
  commandEnvironment.findById = [this](const std::string& connectionId) {
    return book_.ConnectionById(connectionId);
  };
  commands_ = std::make_unique<TCommandProcessor>(mainThread_, std::move(commandEnvironment));
  requests_ = setup.requests ? std::move(setup.requests)
                             : std::make_unique<CommandChannelRequests>(*commands_);
  LogonEnvironment environment = environment_.Logon(book_, book_.SecurityLevel());
  if (setup.ping) environment.ping = setup.ping;
  ping_ = setup.ping;

  LogonCallbacks callbacks;
  callbacks.askPassword = [this](TQRVConnection& record) -> std::optional<PasswordAnswer> {
    return handlers.askPassword ? handlers.askPassword(record) : std::nullopt;
  };
  callbacks.askAccount = [this](TQRVConnection& record) -> std::optional<AccountAnswer> {
    return handlers.askAccount ? handlers.askAccount(record) : std::nullopt;
  };
  callbacks.startAction = [this](TQRVConnection& record, Mode action) {
    if (handlers.startAction) handlers.startAction(record, action);
  };
  callbacks.onAttemptEnded = [this](TQRVConnection& record, const TAuthThread&) {
    if (handlers.attemptEnded) handlers.attemptEnded(record);
  };
  logons_ = std::make_unique<LogonService>(mainThread_, std::move(environment), callbacks);
  book_.SetRecordServices(logons_.get());
}

RouteEnvironment ConsoleCore::Route() const {
  RouteEnvironment route = environment_.Route(book_);
  route.callbackPort = ReadCallbackPort(options_);
  return route;
}

ConsoleCore::~ConsoleCore() {
  commands_->Stop();
  logons_->Stop();
  book_.SetRecordServices(nullptr);
  mainThread_.ShutDown();
}

}  // namespace qrv::gui
