// "shell ENTRY [--user] [-c COMMAND]... [--idle-ms N]": a console session on the entry's
// server. Command lines go one at a time, from -c or standard input; the server's output goes
// to standard output exactly as it arrives (UTF-8, nothing filtered).
#include <array>
#include <charconv>
#include <chrono>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/cli_session.h"
#include "cli/command_registry.h"
#include "cli/password_input.h"
#include "cli/tools/tool_commands.h"
#include "core/tools/telnet_thread.h"

namespace qrv::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<OptionDefinition, 5> kShellOptions = {{
    kPasswordOptions[0],
    kPasswordOptions[1],
    {"--user"},
    {"-c", true, true},
    {"--idle-ms", true},
}};

constexpr std::chrono::milliseconds kDefaultIdle{1000};
// How often the main loop looks at the session while nothing is posted.
constexpr std::chrono::milliseconds kTick{10};

std::chrono::milliseconds ParseIdle(const CommandArguments& arguments) {
  const std::optional<std::string> text = arguments.Value("--idle-ms");
  if (!text) return kDefaultIdle;
  int value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (text->empty() || error != std::errc() || end != text->data() + text->size() || value < 0 ||
      value > 3'600'000) {
    throw UsageError("--idle-ms is a number of milliseconds, 0 to 3600000");
  }
  return std::chrono::milliseconds(value);
}

// The exit status of a session that ended by itself.
ExitStatus StatusOf(TelnetEnd end) {
  switch (end) {
    case TelnetEnd::kRunning:
    case TelnetEnd::kStopped:
    case TelnetEnd::kServerClosed:
      return ExitStatus::kDone;
    case TelnetEnd::kNotOpened:
      return ExitStatus::kUnreachable;
    default:
      return ExitStatus::kFailed;
  }
}

class ShellCommand final : public Command {
 public:
  std::string_view Name() const override { return "shell"; }
  std::string_view Synopsis() const override {
    return "ENTRY [--user] [-c COMMAND]... [--idle-ms N] [OPTIONS]";
  }
  std::string_view Summary() const override { return "run command lines on an entry's server"; }
  std::string_view Details() const override {
    return "The lines of -c (in order; the option may be repeated), or else the lines of\n"
           "standard input, go to the server's command interpreter one at a time. Its output\n"
           "is written as it arrives, unchanged. The session ends once N milliseconds pass\n"
           "without output after the last line (default 1000), or when the server ends it.\n"
           "  --user                    run as the user logged on at the server; when the\n"
           "                            server refuses, a note says so and the system account\n"
           "                            is used\n"
           "  -c COMMAND                a command line to send\n"
           "  --idle-ms N               milliseconds without output that end the session\n"
           "  --password PW             the logon password (default: the saved one)\n"
           "  --password-file FILE      read the password from the first line of FILE\n"
           "Exit status 1 when the session broke (a cipher failure, output beyond the limits,\n"
           "or the system account refused).\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kShellOptions);
    parsed.ExpectPositionals(1, "ENTRY");
    const std::chrono::milliseconds idle = ParseIdle(parsed);
    const bool wantUser = parsed.Has("--user");
    std::vector<std::string> lines = parsed.Values("-c");
    const bool fromStdin = !parsed.Has("-c");

    CliSession session(context, parsed, parsed.Positionals()[0], false);
    session.LogOn();
    if (fromStdin) {
      // Read to its end before the session: the lines then go one at a time.
      std::string line;
      while (std::getline(context.In(), line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
      }
    }

    QueuedMainThread& mainThread = session.MainThread();
    TTelnetThread thread(session.Entry(), TelnetThreadEnvironment{session.Route(), mainThread});
    std::string collected;  // --json: the whole output
    bool userRefused = false;
    Clock::time_point lastActivity = Clock::now();
    const auto takeOutput = [&] {
      const std::string output = thread.TakeOutput();
      if (wantUser && !userRefused && thread.Mode() == 0) {
        userRefused = true;
        context.Warn(
            "the server refused the current-user account; the session runs as the "
            "system account");
      }
      if (output.empty()) return;
      lastActivity = Clock::now();
      if (context.Json()) {
        collected += output;
      } else {
        context.Out() << output;
        context.Out().flush();
      }
    };
    thread.SetOnOutput(takeOutput);
    thread.SetOnTerminate([&mainThread] { mainThread.Wake(); });
    thread.SetMode(wantUser ? 1 : 0);
    thread.Start();

    std::size_t next = 0;
    bool idleEnd = false;
    while (!thread.Finished()) {
      mainThread.RunUntil([&] { return thread.Finished(); }, kTick);
      if (thread.Finished()) break;
      if (thread.InputPending()) {
        lastActivity = Clock::now();  // the idle time counts from the line's sending
        continue;
      }
      if (next < lines.size()) {
        if (thread.OfferInput(lines[next])) {
          ++next;
          lastActivity = Clock::now();
        }
        continue;
      }
      if (Clock::now() - lastActivity >= idle) {
        idleEnd = true;
        break;
      }
    }
    thread.Stop();
    thread.Join();
    mainThread.Drain();
    takeOutput();

    const TelnetEnd end = idleEnd ? TelnetEnd::kStopped : thread.EndReason();
    userRefused = userRefused || thread.UserRefused();
    if (context.Json()) {
      context.PrintJson(
          JsonValue::Object()
              .Set("output", collected)
              .Set("mode", thread.Mode())
              .Set("user_refused", userRefused)
              .Set("ended", idleEnd ? std::string("idle") : std::string(TelnetEndText(end))));
    }
    const ExitStatus status = StatusOf(end);
    if (status != ExitStatus::kDone) {
      std::string message = "the console session ended: " + std::string(TelnetEndText(end));
      if (!thread.EndDetail().empty()) message += " (" + thread.EndDetail() + ")";
      throw CliError(status, message);
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeShellCommand() {
  return std::make_unique<ShellCommand>();
}

void AddToolCommands(CommandRegistry& registry) {
  registry.Add(MakeShellCommand());
}

}  // namespace qrv::cli
