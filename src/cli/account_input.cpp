// The Windows account of a command's options.
#include "cli/account_input.h"

#include "cli/cli_error.h"

namespace qrv::cli {

// Both options are read first, so a --domain given alone is caught even though the result would be
// nullopt; an empty --user with a --domain still fails on the empty name.
std::optional<WindowsAccount> ReadAccount(const CommandArguments& arguments,
                                          const std::optional<std::string>& password) {
  const std::optional<std::string> user = arguments.Value("--user");
  const std::optional<std::string> domain = arguments.Value("--domain");
  if (!user) {
    if (domain) throw UsageError("--domain goes with --user");
    return std::nullopt;
  }
  if (user->empty()) throw UsageError("--user needs a user name");
  // A missing --domain or password becomes an empty string, so "--user bob" alone yields {"bob",
  // "", ""}.
  return WindowsAccount{*user, domain.value_or(std::string()), password.value_or(std::string())};
}

}  // namespace qrv::cli
