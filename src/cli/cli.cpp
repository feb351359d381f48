// The command-line client's dispatcher: global options, finding the command, and turning
// what it throws into messages and exit statuses in one place.
#include "cli/cli.h"

#include <istream>
#include <ostream>
#include <span>

#include "cli/book/book_commands.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_registry.h"
#include "cli/control/control_commands.h"
#include "cli/discovery/discovery_commands.h"
#include "cli/dnd/dnd_commands.h"
#include "cli/files/file_commands.h"
#include "cli/logon/logon_commands.h"
#include "cli/reach/reach_commands.h"
#include "cli/screen/screen_commands.h"
#include "cli/tools/tool_commands.h"
#include "core/base/error.h"
#include "core/base/log.h"

namespace qrv::cli {
namespace {

// The prefix of every message on standard error.
constexpr std::string_view kProgram = "quorvane-cli";

constexpr std::string_view kGlobalOptions =
    "Global options (before the command):\n"
    "  --data-dir DIR     folder of the address book and options\n"
    "                     (default: $QUORVANE_DATA_DIR, else the per-user data folder)\n"
    "  --program-dir DIR  folder of the language files and pictures\n"
    "  --json             print results as JSON\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n";

constexpr std::string_view kConventions =
    "ENTRY is an entry's internal ID, its caption, or host[:port] for a server that is not\n"
    "in the address book. A command's options may stand before or after its arguments.\n"
    "Exit status: 0 done, 1 refused or failed, 2 usage error, 3 server not reachable,\n"
    "4 logon refused.\n";

std::string Usage(const CommandRegistry& registry) {
  std::string text =
      "Usage: quorvane-cli [OPTIONS] COMMAND [ARGS...]\n\n"
      "Administers remote computers running the Quorvane server from a shell.\n\n";
  text += kGlobalOptions;
  text += "\nCommands:\n";
  for (const auto& command : registry.All()) {
    std::string name(command->Name());
    // Each name is padded to at least 18 characters and is always followed by at least two spaces:
    // "book list" (9) becomes 18 wide, and a 20-character name becomes 22.
    name.resize(std::max<std::size_t>(name.size() + 2, 18), ' ');
    text += "  " + name + std::string(command->Summary()) + "\n";
  }
  text += "\n";
  text += kConventions;
  return text;
}

// Its first line is the synopsis line, which the UsageError handler in RunCli cuts out as its
// hint.
std::string CommandUsage(const Command& command) {
  std::string text = "Usage: quorvane-cli [OPTIONS] " + std::string(command.Name());
  if (!command.Synopsis().empty()) text += " " + std::string(command.Synopsis());
  text += "\n\n" + std::string(command.Summary()) + ".\n";
  if (!command.Details().empty()) text += "\n" + std::string(command.Details());
  return text;
}

// Lists the commands that share a first word, each with its synopsis, for a bare group word or an
// unknown subcommand.
std::string GroupUsage(const std::vector<const Command*>& commands) {
  std::string text = "Commands:\n";
  for (const Command* command : commands) {
    text += "  quorvane-cli " + std::string(command->Name());
    if (!command->Synopsis().empty()) text += " " + std::string(command->Synopsis());
    text += "\n";
  }
  return text;
}

// A failure as the program reports it: a line on standard error, and in --json mode the
// error document on standard output.
ExitStatus Report(const GlobalOptions& options, std::ostream& out, std::ostream& err,
                  ExitStatus status, const std::string& message, const std::string& hint = {}) {
  // The hint goes only to err, never into the JSON document; it carries its own line end, so an
  // empty hint adds nothing.
  err << kProgram << ": " << message << '\n' << hint;
  if (options.json) {
    JsonValue error = JsonValue::Object();
    error.Set("exit_status", static_cast<int>(status));
    error.Set("message", message);
    // The error document goes to out, the same stream as results, so a JSON reader sees the
    // failure there.
    out << JsonValue::Object().Set("error", std::move(error)).Dump() << '\n';
  }
  return status;
}

bool WantsHelp(std::span<const std::string> arguments) {
  for (const auto& argument : arguments) {
    // Anything after "--" is a plain argument, so "-h" there does not ask for help.
    if (argument == "--") return false;
    if (argument == "-h" || argument == "--help") return true;
  }
  return false;
}

}  // namespace

CommandRegistry& Commands() {
  // Built once on the first call and shared by every later RunCli call.
  static CommandRegistry registry = [] {
    CommandRegistry commands;
    AddBookCommands(commands);
    AddLogonCommands(commands);
    AddReachCommands(commands);
    AddFileCommands(commands);
    AddDnDCommands(commands);
    AddControlCommands(commands);
    AddScreenCommands(commands);
    AddToolCommands(commands);
    AddDiscoveryCommands(commands);
    return commands;
  }();
  return registry;
}

ExitStatus RunCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  const CommandRegistry& registry = Commands();
  // Warnings and errors of the core, on standard error; never a password (core leaves them
  // out of every message).
  const ScopedLogSink sink([&err](LogLevel level, std::string_view message) {
    if (level != LogLevel::kInfo)
      err << kProgram << ": " << LogLevelName(level) << ": " << message << '\n';
  });

  GlobalOptions options;
  std::size_t next = 0;
  // Accepts both "--data-dir=DIR" and "--data-dir DIR"; the second form uses up the next argument
  // by advancing next. Because the prefix tested is name + "=", an argument like "--data-dirx" is
  // not taken as this option.
  const auto valueOf = [&](const std::string& argument, std::string_view name, std::string& value) {
    if (argument.rfind(std::string(name) + "=", 0) == 0) {
      value = argument.substr(name.size() + 1);
      return true;
    }
    if (argument != name) return false;
    // An option that comes last with no value after it is a usage error, not a read past the end.
    if (next + 1 >= arguments.size()) throw UsageError(std::string(name) + " needs a value");
    value = arguments[++next];
    return true;
  };
  try {
    for (; next < arguments.size(); ++next) {
      const std::string& argument = arguments[next];
      // The first argument that is empty or does not start with "-" is the command; everything
      // after it belongs to the command.
      if (argument.empty() || argument[0] != '-') break;
      std::string value;
      if (argument == "-h" || argument == "--help") {
        out << Usage(registry);
        return ExitStatus::kDone;
      } else if (argument == "--version") {
        out << "quorvane-cli 0.1.0\n";
        return ExitStatus::kDone;
      } else if (argument == "--json") {
        options.json = true;
      } else if (valueOf(argument, "--data-dir", value)) {
        options.dataDir = value;
      } else if (valueOf(argument, "--program-dir", value)) {
        options.programDir = value;
      } else {
        throw UsageError("unknown option " + argument);
      }
    }
  } catch (const UsageError& error) {
    // options.json is already set only if --json came before the bad option, so whether a JSON
    // error document is written depends on that order.
    return Report(options, out, err, ExitStatus::kUsage, error.what(),
                  "See quorvane-cli --help.\n");
  }

  const std::span<const std::string> rest(arguments.data() + next, arguments.size() - next);
  if (rest.empty()) {
    // With no command, the help text goes to err and the status is 2 rather than 0.
    err << Usage(registry);
    return ExitStatus::kUsage;
  }
  std::size_t words = 0;
  // Find sets words to the number of arguments that name the command, for example 2 for "book
  // list".
  Command* command = registry.Find(rest, words);
  if (command == nullptr) {
    // "book" alone, or "book frobnicate": list what there is under the words that matched.
    std::span<const std::string> known = rest.first(1);
    const auto group = registry.Under(known);
    if (group.empty()) {
      return Report(options, out, err, ExitStatus::kUsage, "unknown command \"" + rest[0] + "\"",
                    "See quorvane-cli --help.\n");
    }
    // "book" alone prints the group list to err with status 2; "book --help" or "book frobnicate
    // --help" prints it to out with status 0.
    if (rest.size() == 1 || WantsHelp(rest.subspan(1))) {
      (WantsHelp(rest) ? out : err) << GroupUsage(group);
      return WantsHelp(rest) ? ExitStatus::kDone : ExitStatus::kUsage;
    }
    return Report(options, out, err, ExitStatus::kUsage,
                  "unknown command \"" + rest[0] + " " + rest[1] + "\"", GroupUsage(group));
  }
  const std::span<const std::string> commandArguments = rest.subspan(words);
  // Help for a known command is answered before the context exists, so it needs no data folder or
  // address book.
  if (WantsHelp(commandArguments)) {
    out << CommandUsage(*command);
    return ExitStatus::kDone;
  }

  // The context is built only here, so the folders and the address book are looked up only by a
  // command that uses them.
  CliContext context(options, in, out, err);
  try {
    return command->Run(context, commandArguments);
  } catch (const UsageError& error) {
    std::string hint = CommandUsage(*command);
    // Keeps the text up to and including the first line end, e.g. "Usage: quorvane-cli [OPTIONS]
    // book remove ENTRY\n".
    hint = hint.substr(0, hint.find('\n') + 1);  // the synopsis line
    for (const auto& argument : commandArguments) {
      if (argument == "--json" || argument.rfind("--data-dir", 0) == 0 ||
          argument.rfind("--program-dir", 0) == 0) {
        // "--data-dir=/x" is named as "--data-dir"; only the first such argument is mentioned.
        hint += "Global options such as " + argument.substr(0, argument.find('=')) +
                " go before the command.\n";
        break;
      }
    }
    // UsageError derives from CliError, so it is caught first to get the synopsis hint; any
    // remaining standard exception ends in the last handler with kFailed.
    return Report(options, out, err, ExitStatus::kUsage, error.what(), hint);
  } catch (const CliError& error) {
    return Report(options, out, err, error.Status(), error.what());
  } catch (const Error& error) {
    return Report(options, out, err, ExitStatusFor(error.Kind()), error.what());
  } catch (const std::exception& error) {
    return Report(options, out, err, ExitStatus::kFailed, error.what());
  }
}

}  // namespace qrv::cli
