// "upgrade ENTRY install|uninstall|start|stop [FILE...]": the server-upgrade session.
#include <filesystem>
#include <map>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/control/cli_command_channel.h"
#include "cli/control/control_commands.h"

namespace qrv::cli {
namespace {

constexpr auto kPlainOptions = WithPasswordOptions<0>({});

class UpgradeCommand final : public Command {
 public:
  std::string_view Name() const override { return "upgrade"; }
  std::string_view Synopsis() const override {
    return "ENTRY install|uninstall|start|stop [FILE...] [OPTIONS]";
  }
  std::string_view Summary() const override {
    return "send server files to a server, or start or stop it";
  }
  std::string_view Details() const override {
    return "  install FILE...           send the files to install or upgrade the server\n"
           "  uninstall [FILE...]       ask the server to uninstall itself\n"
           "  start, stop               start or stop the server\n"
           "  --password PW, --password-file FILE, --user NAME, --domain DOMAIN\n"
           "                            the logon's password and Windows account\n"
           "Exit status 1 when the server refuses upgrade sessions or does not confirm.\n";
  }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    // Maps the second positional to an action. The map is built once, on the first call, and its
    // transparent comparator allows lookup without a key copy.
    static const std::map<std::string, UpgradeAction, std::less<>> kActions = {
        {"install", UpgradeAction::kInstall},
        {"uninstall", UpgradeAction::kUninstall},
        {"start", UpgradeAction::kStart},
        {"stop", UpgradeAction::kStop}};
    const CommandArguments parsed(arguments, kPlainOptions);
    const std::vector<std::string>& words = parsed.Positionals();
    // The entry and the action are the first two positionals; everything after them is taken as a
    // file.
    if (words.size() < 2) throw UsageError("ENTRY and the action are needed");
    const auto action = kActions.find(words[1]);
    if (action == kActions.end())
      throw UsageError("the action is install, uninstall, start or stop");
    std::vector<std::string> files(words.begin() + 2, words.end());
    // Only install and uninstall carry files. Install needs at least one, uninstall may have none,
    // and start or stop with files fails, e.g. "stop takes no files".
    const bool sendsFiles =
        action->second == UpgradeAction::kInstall || action->second == UpgradeAction::kUninstall;
    if (!sendsFiles && !files.empty()) throw UsageError(action->first + " takes no files");
    if (action->second == UpgradeAction::kInstall && files.empty()) {
      throw UsageError("install needs the server's files");
    }
    // Files are checked locally before any connection. The error_code overload makes an unreadable
    // path count as not a regular file instead of throwing.
    for (const std::string& file : files) {
      std::error_code error;
      if (!std::filesystem::is_regular_file(file, error)) {
        throw CliError(ExitStatus::kFailed, "\"" + Printable(file) + "\" is not a file");
      }
    }
    CliCommandChannel channel(context, parsed, words[0]);
    const auto thread = channel.RunUpgrade(files, action->second);
    // The session result is checked in order: first a server refusing upgrade sessions, then a
    // session error, then an exchange the server did not confirm.
    if (thread->FWrongProtocol) {
      throw CliError(ExitStatus::kFailed, "the server does not accept upgrade sessions");
    }
    if (thread->FErrorKind) {
      CliSession::Fail(*thread->FErrorKind,
                       "the upgrade session failed (" + Printable(thread->FErrorText) + ")");
    }
    // Starting is not confirmed by the server: an exchange that ran to its end is all there is.
    if (thread->FConnectionError && action->second != UpgradeAction::kStart) {
      throw CliError(
          ExitStatus::kFailed,
          "the server did not confirm the " + action->first +
              (thread->FErrorText.empty() ? "" : " (" + Printable(thread->FErrorText) + ")"));
    }
    // JSON output always includes files_sent, also for start and stop. Text output gives a file
    // count only for install and uninstall.
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set(
          "upgrade", JsonValue::Object()
                         .Set("action", action->first)
                         .Set("files_sent", static_cast<std::int64_t>(thread->FFilesSent))));
    } else if (sendsFiles) {
      context.PrintLine(std::to_string(thread->FFilesSent) + " files were sent for the " +
                        action->first + ".");
    } else {
      context.PrintLine("The server was asked to " + action->first + ".");
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeUpgradeCommand() {
  return std::make_unique<UpgradeCommand>();
}

}  // namespace qrv::cli
