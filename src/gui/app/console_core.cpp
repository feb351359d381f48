// The core objects of the console.
#include "gui/app/console_core.h"

#include <stdexcept>

#include "core/base/log.h"
#include "core/session/logon_environment.h"
#include "gui/app/command_channel_requests.h"

namespace qrv::gui {
namespace {

platform::AnsiCodePage CodePageOf(const OptionsStore& options) {
  const std::string name = options.ReadText(kOptAnsiCodePage);
  try {
    return platform::AnsiCodePage(name);
  } catch (const std::invalid_argument&) {
    // Reported like any option value that does not convert: the default serves.
    return platform::AnsiCodePage();
  }
}

}  // namespace

ConsoleCore::ConsoleCore(ConsoleSetup setup)
    : options_(setup.dataFolder),
      book_(setup.dataFolder / "connections_3.4.xml", &options_),
      codePage_(CodePageOf(options_)) {
  RouteEnvironment route{book_, codePage_,
                         static_cast<std::uint16_t>(options_.ReadInt(kOptCallbackPort))};
  CommandEnvironment commandEnvironment(route);
  commandEnvironment.findById = [this](const std::string& connectionId) {
    return book_.ConnectionById(connectionId);
  };
  commands_ = std::make_unique<TCommandProcessor>(mainThread_, std::move(commandEnvironment));
  requests_ = setup.requests ? std::move(setup.requests)
                             : std::make_unique<CommandChannelRequests>(*commands_);
  LogonEnvironment environment(route);
  environment.securityLevel = book_.SecurityLevel();
  ReadLogonOptions(options_, environment);
  if (setup.ping) environment.ping = setup.ping;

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
  return RouteEnvironment{book_, codePage_,
                          static_cast<std::uint16_t>(options_.ReadInt(kOptCallbackPort))};
}

ConsoleCore::~ConsoleCore() {
  commands_->Stop();
  logons_->Stop();
  book_.SetRecordServices(nullptr);
  mainThread_.ShutDown();
}

}  // namespace qrv::gui
