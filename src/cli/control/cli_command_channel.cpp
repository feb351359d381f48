// The command-channel commands' shared machinery.
#include "cli/control/cli_command_channel.h"

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "core/addressbook/connection_manager.h"
#include "core/base/error_table.h"
#include "core/session/command_messages.h"

namespace qrv::cli {

// session_ is built first and reads the password, account and entry. LogOn throws on failure, so
// processor_ is only made once the logon stands.
CliCommandChannel::CliCommandChannel(CliContext& context, const CommandArguments& arguments,
                                     const std::string& entry)
    : session_(context, arguments, entry) {
  session_.LogOn();
  // The environment refers to Route(), which the session keeps for its whole life, so the
  // processor may hold on to it.
  CommandEnvironment environment(session_.Route());
  // The entry may be a host:port outside the address book: find it by its own identity.
  environment.findById = [this](const std::string& connectionId) -> ConnectionPtr {
    if (session_.Entry()->FConnectionID == connectionId) return session_.Entry();
    return session_.Context().AddressBook().ConnectionById(connectionId);
  };
  // A failed request is reported as such; the command ends, so there is no list to refresh.
  environment.statusCheck = [](TQRVConnection&) {};
  // The processor is given the session's main thread; requests are then driven through RunUntil in
  // Run and RunUpgrade.
  processor_ = std::make_unique<TCommandProcessor>(session_.MainThread(), std::move(environment));
}

CliCommandChannel::~CliCommandChannel() {
  // Reset in the destructor body, the processor goes while session_, with its main thread and
  // route, still exists.
  processor_.reset();
}

CommandOutcome CliCommandChannel::Run(const CommandRequest& request) {
  const ConnectionPtr& entry = session_.Entry();
  // The callback fills outcome by reference. RunUntil returns only once it is set and throws
  // otherwise, so past that call outcome holds a value.
  std::optional<CommandOutcome> outcome;
  if (!processor_->Send(entry, request,
                        [&outcome](const CommandOutcome& ended) { outcome = ended; })) {
    throw CliError(ExitStatus::kFailed, "the request could not be started");
  }
  session_.RunUntil([&] { return outcome.has_value(); }, "the request");
  if (outcome->error) {
    // The target is named by its caption, or by its peer host when the caption is empty.
    const std::shared_ptr<const ConnectionSettings> settings = entry->Settings();
    const std::string message =
        "the " + std::string(CommandCodeName(request.code)) + " request to \"" +
        Printable(settings->Caption.empty() ? settings->PeerHost : settings->Caption) +
        "\" failed (" + Printable(outcome->errorText) + ")";
    // An error kind that CommandErrorOf leaves unset falls back to a protocol error. Fail turns
    // the kind into the exit status and throws.
    CliSession::Fail(CommandErrorOf(outcome->errorKind).kind.value_or(ErrorKind::kProtocolError),
                     message);
  }
  return *outcome;
}

CommandReply CliCommandChannel::Ask(const CommandRequest& request, std::int32_t replyCode) {
  CommandOutcome outcome = Run(request);
  // dataExists tells a reply that came but would not decode apart from no reply at all.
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
  // The thread gets the entry, the files, the action as an int and the session's route. It is
  // returned after ending, so the caller can read its results.
  auto thread = std::make_unique<TUpgradeThread>(session_.Entry(), std::move(files),
                                                 static_cast<int>(action), session_.Route());
  bool ended = false;
  // The end callback only sets the flag that RunUntil polls while it drives the main thread.
  thread->Start(session_.MainThread(), [&ended](TUpgradeThread&) { ended = true; });
  session_.RunUntil([&] { return ended; }, "the upgrade session");
  return thread;
}

}  // namespace qrv::cli
