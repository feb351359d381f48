// The command-channel commands' shared machinery.
#include "cli/control/cli_command_channel.h"

#include <stdexcept>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/entry_resolver.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/options_store.h"
#include "core/session/command_messages.h"

namespace qrv::cli {
namespace {

// Longer than any request can take with its timeouts (a server may send waiting zeros for
// a while); reached only when something is broken.
constexpr std::chrono::minutes kPatience{10};

platform::AnsiCodePage CodePageOf(CliContext& context) {
  const std::string name = context.Store().ReadText(kOptAnsiCodePage);
  try {
    return platform::AnsiCodePage(name);
  } catch (const std::invalid_argument&) {
    context.Warn("the code page \"" + Printable(name) + "\" is unknown; WINDOWS-1252 is used");
    return platform::AnsiCodePage();
  }
}

}  // namespace

CliCommandChannel::CliCommandChannel(CliContext& context, const CommandArguments& arguments,
                                     const std::string& entry)
    : context_(context), codePage_(CodePageOf(context)), logons_(context) {
  const std::optional<std::string> password = ReadPassword(arguments, context.In());
  entry_ =
      ResolveEntry(context.AddressBook(), context.Store(), entry, EntryScope::kAnyServer).record;
  logons_.OfferAccount(ReadAccount(arguments, password));
  logons_.LogOn(entry_, password);
  route_.emplace(
      RouteEnvironment{context.AddressBook(), codePage_,
                       static_cast<std::uint16_t>(context.Store().ReadInt(kOptCallbackPort))});
  CommandEnvironment environment(*route_);
  // The entry may be a host:port outside the address book: find it by its own identity.
  environment.findById = [this](const std::string& connectionId) -> ConnectionPtr {
    if (entry_->FConnectionID == connectionId) return entry_;
    return context_.AddressBook().ConnectionById(connectionId);
  };
  // A failed request is reported as such; the command ends, so there is no list to refresh.
  environment.statusCheck = [](TQRVConnection&) {};
  processor_ = std::make_unique<TCommandProcessor>(mainThread_, std::move(environment));
}

CliCommandChannel::~CliCommandChannel() {
  processor_.reset();
  mainThread_.ShutDown();
}

CommandOutcome CliCommandChannel::Run(const CommandRequest& request) {
  std::optional<CommandOutcome> outcome;
  if (!processor_->Send(entry_, request,
                        [&outcome](const CommandOutcome& ended) { outcome = ended; })) {
    throw CliError(ExitStatus::kFailed, "the request could not be started");
  }
  if (!mainThread_.RunUntil([&] { return outcome.has_value(); }, kPatience)) {
    throw CliError(ExitStatus::kFailed, "the request did not end");
  }
  if (outcome->error) {
    const bool unreachable =
        outcome->errorKind && ExitStatusFor(*outcome->errorKind) == ExitStatus::kUnreachable;
    const std::shared_ptr<const ConnectionSettings> settings = entry_->Settings();
    throw CliError(
        unreachable ? ExitStatus::kUnreachable : ExitStatus::kFailed,
        "the " + std::string(CommandCodeName(request.code)) + " request to \"" +
            Printable(settings->Caption.empty() ? settings->PeerHost : settings->Caption) +
            "\" failed (" + Printable(outcome->errorText) + ")");
  }
  return *outcome;
}

CommandReply CliCommandChannel::Ask(const CommandRequest& request, std::int32_t replyCode) {
  CommandOutcome outcome = Run(request);
  if (!outcome.reply) {
    throw CliError(ExitStatus::kFailed, outcome.dataExists ? "the server's answer does not decode"
                                                           : "the server did not answer");
  }
  if (outcome.reply->code != replyCode) {
    throw CliError(ExitStatus::kFailed, "the server answered with command " +
                                            std::to_string(outcome.reply->code) + " instead of " +
                                            std::to_string(replyCode));
  }
  return std::move(*outcome.reply);
}

std::unique_ptr<TUpgradeThread> CliCommandChannel::RunUpgrade(std::vector<std::string> files,
                                                              UpgradeAction action) {
  auto thread =
      std::make_unique<TUpgradeThread>(entry_, std::move(files), static_cast<int>(action), *route_);
  bool ended = false;
  thread->Start(mainThread_, [&ended](TUpgradeThread&) { ended = true; });
  if (!mainThread_.RunUntil([&] { return ended; }, kPatience)) {
    throw CliError(ExitStatus::kFailed, "the upgrade session did not end");
  }
  return thread;
}

}  // namespace qrv::cli
