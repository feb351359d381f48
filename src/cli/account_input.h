// The Windows account a command logs on with when a server asks for one: --user NAME and
// --domain DOMAIN, with the password of the password options. Without --user the console
// offers the account the system keeps for the user running it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "cli/command_arguments.h"

namespace qrv::cli {

inline constexpr std::array<OptionDefinition, 2> kAccountOptions = {{
    {"--user", true},
    {"--domain", true},
}};

// The option lines of --help.
inline constexpr std::string_view kAccountOptionDetails =
    "  --user NAME               the Windows account to offer a server that asks for one\n"
    "                            (with the password of --password or --password-file)\n"
    "  --domain DOMAIN           that account's domain\n";

struct WindowsAccount {
  std::string user;
  std::string domain;
  std::string password;
};

// The account the options name; nullopt without --user. Throws UsageError for --domain
// without --user or an empty user name.
std::optional<WindowsAccount> ReadAccount(const CommandArguments& arguments,
                                          const std::optional<std::string>& password);

}  // namespace qrv::cli
