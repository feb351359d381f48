// Where a command takes a password from: --password PW, --password - (one line of standard
// input) or --password-file FILE (its first line). Passwords are never printed or logged.
#pragma once

#include <array>
#include <istream>
#include <optional>
#include <string>

#include "cli/command_arguments.h"

namespace qrv::cli {

// The two options, for a command's option list.
inline constexpr std::array<OptionDefinition, 2> kPasswordOptions = {{
    {"--password", true},
    {"--password-file", true},
}};

// The password the options give; nullopt when neither was given. Throws UsageError when both
// are given, CliError(kFailed) when the file or standard input holds no line or cannot be
// read. The line end (LF or CR LF) is not part of the password.
std::optional<std::string> ReadPassword(const CommandArguments& arguments, std::istream& in);

}  // namespace qrv::cli
