// "ping HOST": one ICMP echo, as the console sends before every logon.
#include "cli/cli_context.h"
#include "cli/command_arguments.h"
#include "cli/json_value.h"
#include "cli/reach/reach_commands.h"
#include "core/session/reachability.h"

namespace qrv::cli {
namespace {

class PingCommand final : public Command {
 public:
  std::string_view Name() const override { return "ping"; }
  std::string_view Synopsis() const override { return "HOST"; }
  std::string_view Summary() const override { return "ask whether a computer answers a ping"; }
  std::string_view Details() const override {
    return "Exit status 0 when the computer answered within 5 seconds, 3 when it did not.\n";
  }

  // Takes no options, only HOST, and sends one ping. In JSON mode ResolveHost is also called on
  // the host, after the ping, and its answer is printed as "address". A host that does not answer
  // exits kUnreachable rather than kFailed.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, {});
    parsed.ExpectPositionals(1, "HOST");
    const std::string& host = parsed.Positionals()[0];
    const bool answered = PingHost(host);
    if (context.Json()) {
      context.PrintJson(JsonValue::Object()
                            .Set("host", host)
                            .Set("address", ResolveHost(host))
                            .Set("answered", answered));
    } else {
      context.PrintLine(host + (answered ? " answers" : " does not answer"));
    }
    return answered ? ExitStatus::kDone : ExitStatus::kUnreachable;
  }
};

}  // namespace

std::unique_ptr<Command> MakePingCommand() {
  return std::make_unique<PingCommand>();
}

}  // namespace qrv::cli
