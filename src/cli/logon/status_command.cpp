// "status ENTRY": a status check, as the connection list makes it: whether the server answers,
// whether the computer answers ping, whether a logon stands, and the versions the server
// reports. The entry's cascade hops are logged on first, with their saved passwords.
#include <array>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_session.h"
#include "cli/command_arguments.h"
#include "cli/logon/logon_commands.h"
#include "cli/logon/logon_output.h"

namespace qrv::cli {
namespace {

// status takes only the weak-encryption flag, with no password or account options.
constexpr std::array<OptionDefinition, 1> kOptions = {{
    {"--refuse-weak-encryption", false},
}};

std::string YesNo(bool value) {
  return value ? "yes" : "no";
}

class StatusCommand final : public Command {
 public:
  std::string_view Name() const override { return "status"; }
  std::string_view Synopsis() const override { return "ENTRY [--refuse-weak-encryption]"; }
  std::string_view Summary() const override {
    return "check whether an entry's server answers and knows this console";
  }
  std::string_view Details() const override {
    return "  --refuse-weak-encryption  refuse hops that demand RC4-40 keys (also the option\n"
           "                            \"optRefuseWeakEncryption\")\n"
           "Prints whether the server answered, whether the computer answers ping, whether a\n"
           "logon stands and the versions the server reports. Hops of a cascade are logged on\n"
           "first with their saved passwords. Exit status 3 when the server does not answer.\n";
  }

  // Runs the session's Check rather than LogOn and prints what the entry's attempt reports. Only
  // after that output does a server that did not answer become an error: "quorvane-cli: " and the
  // failure message go to the error stream, and the command exits with the failure's status.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kOptions);
    parsed.ExpectPositionals(1, "ENTRY");
    CliSession session(context, parsed, parsed.Positionals()[0]);
    if (parsed.Has("--refuse-weak-encryption")) session.RefuseWeakEncryption();
    const LogonRun run = session.Check();
    const ResolvedEntry& entry = session.Resolved();
    const AttemptReport& report = run.Entry();
    // Reachable means the server answered, whether or not a logon stands. Every other outcome
    // counts as not reachable and leads to the failure path below.
    const bool answered = report.outcome == LogonOutcome::kServerAnswered ||
                          report.outcome == LogonOutcome::kLoggedOn;
    const TQRVConnection& record = *entry.record;
    // The settings are taken once, as a shared_ptr held for the whole report, so every field below
    // comes from the same settings object.
    const std::shared_ptr<const ConnectionSettings> settings = record.Settings();
    if (context.Json()) {
      JsonValue status = JsonValue::Object();
      // internal_id follows the same rule as in logon: null for an entry outside the address book.
      // logged_on is true only for kLoggedOn, and outcome carries the outcome's text.
      status.Set("caption", settings->Caption)
          .Set("internal_id", entry.inAddressBook ? JsonValue(record.FInternalID) : JsonValue())
          .Set("host", settings->PeerHost)
          .Set("port", settings->FPort)
          .Set("reachable", answered)
          .Set("pinged", report.pinged)
          .Set("logged_on", report.outcome == LogonOutcome::kLoggedOn)
          .Set("server_version", report.serverVersion)
          .Set("protocol_version", report.protocolVersion)
          .Set("outcome", LogonOutcomeText(report.outcome))
          .Set("hops", HopsJson(run));
      context.PrintJson(JsonValue::Object().Set("status", std::move(status)));
    } else {
      context.PrintLine("entry: " + Printable(settings->Caption));
      context.PrintLine("address: " + Printable(settings->PeerHost) + ":" +
                        std::to_string(settings->FPort));
      for (const auto& line : HopLines(run))
        context.PrintLine(line);
      context.PrintLine("reachable: " + YesNo(answered));
      context.PrintLine("pinged: " + YesNo(report.pinged));
      context.PrintLine("logged on: " + YesNo(report.outcome == LogonOutcome::kLoggedOn));
      context.PrintLine("server version: " + VersionText(report.serverVersion));
      context.PrintLine("protocol version: " + VersionText(report.protocolVersion));
    }
    // A server that answered exits kDone even when no logon stands. Only an unanswered one goes on
    // to FailureOf.
    if (answered) return ExitStatus::kDone;
    const LogonFailure failure = FailureOf(run);
    context.Err() << "quorvane-cli: " << failure.message << '\n';
    return failure.status;
  }
};

}  // namespace

std::unique_ptr<Command> MakeStatusCommand() {
  return std::make_unique<StatusCommand>();
}

}  // namespace qrv::cli
