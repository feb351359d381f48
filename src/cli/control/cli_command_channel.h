// What the command-channel commands share: the entry and its logon, the console's command
// processor on a main thread the command drives itself, and running one request (or one
// upgrade session) to its end.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/account_input.h"
#include "cli/cli_session.h"
#include "cli/command_arguments.h"
#include "cli/password_input.h"
#include "core/addressbook/connection.h"
#include "core/platform/ansi_code_page.h"
#include "core/session/command_processor.h"
#include "core/session/upgrade_thread.h"

namespace qrv::cli {

class CliContext;

// The option lines of --help that every command-channel command shares.
inline constexpr std::string_view kPasswordDetails =
    "  --password PW             the logon password (default: the saved one); \"-\" reads\n"
    "                            one line from standard input\n"
    "  --password-file FILE      read the password from the first line of FILE\n"
    "  --user NAME               the Windows account to offer a server that asks for one\n"
    "  --domain DOMAIN           that account's domain\n";

class CliCommandChannel {
 public:
  // Reads the password and account options, resolves ENTRY (any server) and logs on to it
  // (its cascade hops included). Throws CliError when the entry or the logon fails.
  CliCommandChannel(CliContext& context, const CommandArguments& arguments,
                    const std::string& entry);
  ~CliCommandChannel();

  CliCommandChannel(const CliCommandChannel&) = delete;
  CliCommandChannel& operator=(const CliCommandChannel&) = delete;

  // Sends the request and waits until it has ended. Throws CliError when the exchange
  // failed (3 when the server could not be reached, else 1).
  CommandOutcome Run(const CommandRequest& request);
  // The same for a request that must be answered with replyCode: throws CliError(kFailed)
  // when the server answered nothing or something else.
  CommandReply Ask(const CommandRequest& request, std::int32_t replyCode);

  // Runs one upgrade session to its end and returns the thread for its results.
  std::unique_ptr<TUpgradeThread> RunUpgrade(std::vector<std::string> files, UpgradeAction action);

  const platform::AnsiCodePage& CodePage() { return session_.Environment().codePage; }
  const ConnectionPtr& Entry() const noexcept { return session_.Entry(); }

 private:
  CliSession session_;
  std::unique_ptr<TCommandProcessor> processor_;
};

// The options every command-channel command takes (the password and account ones), plus its
// own.
template <std::size_t N>
constexpr std::array<OptionDefinition, N + 4> WithPasswordOptions(
    std::array<OptionDefinition, N> own) {
  std::array<OptionDefinition, N + 4> all{};
  all[0] = kPasswordOptions[0];
  all[1] = kPasswordOptions[1];
  all[2] = kAccountOptions[0];
  all[3] = kAccountOptions[1];
  for (std::size_t i = 0; i < N; ++i)
    all[i + 4] = own[i];
  return all;
}

}  // namespace qrv::cli
