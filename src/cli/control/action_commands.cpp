// "exec", "shutdown", "message" and "keepalive": one request each; only the keep-alive is
// answered.
#include <map>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_registry.h"
#include "cli/control/cli_command_channel.h"
#include "cli/control/control_commands.h"
#include "core/platform/user_identity.h"
#include "core/session/command_messages.h"

namespace qrv::cli {
namespace {

// Each table is the four password and account options followed by the command's own. So exec
// accepts five options, and shutdown and keepalive accept four.
constexpr auto kExecOptions = WithPasswordOptions<1>({{{"--hidden", false}}});
constexpr auto kMessageOptions = WithPasswordOptions<2>({{{"--text", true}, {"--from", true}}});
constexpr auto kPlainOptions = WithPasswordOptions<0>({});

// Prints the JSON result {"NAME": {"sent": true}} or, for people, the line.
void ReportSent(CliContext& context, std::string_view name, const std::string& line) {
  // JSON mode prints only the object; the other mode prints only the line.
  if (context.Json()) {
    context.PrintJson(
        JsonValue::Object().Set(std::string(name), JsonValue::Object().Set("sent", true)));
  } else {
    context.PrintLine(line);
  }
}

class ExecCommand final : public Command {
 public:
  std::string_view Name() const override { return "exec"; }
  std::string_view Synopsis() const override { return "ENTRY PROGRAM [--hidden] [OPTIONS]"; }
  std::string_view Summary() const override {
    return "run a program or open a document on the remote computer";
  }
  std::string_view Details() const override {
    return "  --hidden                  start it without showing its window\n"
           "  --password PW, --password-file FILE, --user NAME, --domain DOMAIN\n"
           "                            the logon's password and Windows account\n"
           "The server does not say whether the program started.\n";
  }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    // The command line is checked completely before the channel is made, because constructing
    // CliCommandChannel resolves the entry and logs on.
    const CommandArguments parsed(arguments, kExecOptions);
    parsed.ExpectPositionals(2, "ENTRY PROGRAM");
    const std::string& program = parsed.Positionals()[1];
    // find_first_not_of returns npos for an empty string too, so both "" and "  \t" are refused.
    if (program.find_first_not_of(" \t") == std::string::npos) {
      throw UsageError("PROGRAM is blank");
    }
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    // Run returns once the request has ended without error. No reply is required here, so "sent"
    // means only that the exchange ended without error.
    channel.Run(WriteRunProgramRequest(program, parsed.Has("--hidden"), 0));
    ReportSent(context, "exec", "The server was asked to run \"" + Printable(program) + "\".");
    return ExitStatus::kDone;
  }
};

class ShutdownCommand final : public Command {
 public:
  std::string_view Name() const override { return "shutdown"; }
  std::string_view Synopsis() const override {
    return "ENTRY restart|poweroff|switchoff|lock [OPTIONS]";
  }
  std::string_view Summary() const override {
    return "restart, shut down, switch off or lock the remote computer";
  }
  std::string_view Details() const override { return kPasswordDetails; }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    // std::less<> lets find take the positional string directly. The matched key is echoed in the
    // message, e.g. "The server was asked to poweroff."
    static const std::map<std::string, ShutdownKind, std::less<>> kKinds = {
        {"restart", ShutdownKind::kRestart},
        {"poweroff", ShutdownKind::kPowerOff},
        {"switchoff", ShutdownKind::kSwitchOff},
        {"lock", ShutdownKind::kLock}};
    const CommandArguments parsed(arguments, kPlainOptions);
    parsed.ExpectPositionals(2, "ENTRY restart|poweroff|switchoff|lock");
    // The kind must match a key exactly, so "Restart" or "power-off" is a usage error.
    const auto kind = kKinds.find(parsed.Positionals()[1]);
    if (kind == kKinds.end()) throw UsageError("the kind is restart, poweroff, switchoff or lock");
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    channel.Run(WriteShutdownRequest(kind->second));
    ReportSent(context, "shutdown", "The server was asked to " + kind->first + ".");
    return ExitStatus::kDone;
  }
};

// The lines of a message typed on the command line: split at its line ends.
std::vector<std::string> MessageLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    // Each "\n" ends a line and a "\r" just before it is dropped, so "a\r\nb" gives {"a","b"}. A
    // trailing "\n" leaves a final empty line, and an empty text gives one empty line.
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

class MessageCommand final : public Command {
 public:
  std::string_view Name() const override { return "message"; }
  std::string_view Synopsis() const override {
    return "ENTRY --text TEXT [--from SENDER] [OPTIONS]";
  }
  std::string_view Summary() const override {
    return "show a text message to the remote computer's user";
  }
  std::string_view Details() const override {
    return "  --text TEXT               the message; its lines travel as one comma text\n"
           "  --from SENDER             who sends it (default: \"user (computer)\" of this side)\n"
           "  --password PW, --password-file FILE, --user NAME, --domain DOMAIN\n"
           "                            the logon's password and Windows account\n";
  }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kMessageOptions);
    parsed.ExpectPositionals(1, "ENTRY");
    // --text is Required, so it may be given empty but not left out.
    const std::string text = parsed.Required("--text");
    // Without --from, the sender is built from the local user name and computer name.
    const std::string sender = parsed.Value("--from").value_or(
        MessageSender(platform::LocalUserName(), platform::LocalComputerName()));
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    channel.Run(WriteTextMessageRequest(MessageLines(text), sender));
    ReportSent(context, "message", "The message was sent.");
    return ExitStatus::kDone;
  }
};

class KeepAliveCommand final : public Command {
 public:
  std::string_view Name() const override { return "keepalive"; }
  std::string_view Synopsis() const override { return "ENTRY [OPTIONS]"; }
  std::string_view Summary() const override {
    return "check that the server still knows this console's logon";
  }
  std::string_view Details() const override { return kPasswordDetails; }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kPlainOptions);
    parsed.ExpectPositionals(1, "ENTRY");
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    // Unlike Run, Ask throws unless the server answers with the keep-alive code. Reaching the
    // print therefore means that answer came back.
    channel.Ask(WriteKeepAliveRequest(), ToInt(CommandCode::kKeepAlive));
    if (context.Json()) {
      context.PrintJson(
          JsonValue::Object().Set("keepalive", JsonValue::Object().Set("alive", true)));
    } else {
      context.PrintLine("The server answered the keep-alive.");
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

// Each factory returns a new command object, which the registry takes over in AddControlCommands.
std::unique_ptr<Command> MakeExecCommand() {
  return std::make_unique<ExecCommand>();
}
std::unique_ptr<Command> MakeShutdownCommand() {
  return std::make_unique<ShutdownCommand>();
}
std::unique_ptr<Command> MakeMessageCommand() {
  return std::make_unique<MessageCommand>();
}
std::unique_ptr<Command> MakeKeepAliveCommand() {
  return std::make_unique<KeepAliveCommand>();
}

// The order of these Add calls is the order in which Under lists the commands.
void AddControlCommands(CommandRegistry& registry) {
  registry.Add(MakeExecCommand());
  registry.Add(MakeShutdownCommand());
  registry.Add(MakeMessageCommand());
  registry.Add(MakePsCommand());
  registry.Add(MakeWindowsCommand());
  registry.Add(MakeServicesCommand());
  registry.Add(MakeKillCommand());
  registry.Add(MakeCloseWindowCommand());
  registry.Add(MakeServiceCommand());
  registry.Add(MakeClipboardCommand());
  registry.Add(MakeMonitorsCommand());
  registry.Add(MakeThumbnailCommand());
  registry.Add(MakeKeepAliveCommand());
  registry.Add(MakeUpgradeCommand());
}

}  // namespace qrv::cli
