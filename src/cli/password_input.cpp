// Reading passwords from the command line, a file or standard input.
#include "cli/password_input.h"

#include <filesystem>
#include <fstream>

#include "cli/cli_error.h"

namespace qrv::cli {
namespace {

// A password file is one short line; a larger file is not one.
constexpr std::size_t kMaxPasswordFileSize = 64 * 1024;

// Returns nullopt only when nothing at all could be read. A last line without a line end still
// counts, and a blank first line gives an empty password. One trailing CR is dropped, so "pw\r\n"
// gives "pw".
std::optional<std::string> FirstLine(std::istream& stream) {
  std::string line;
  if (!std::getline(stream, line) && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// The checks run in order. Giving both options is a usage error, and a literal value wins. "-"
// reads standard input, so the password "-" itself cannot be given with --password. A file is
// size-checked before it is opened.
std::optional<std::string> ReadPassword(const CommandArguments& arguments, std::istream& in) {
  const std::optional<std::string> given = arguments.Value("--password");
  const std::optional<std::string> file = arguments.Value("--password-file");
  if (given && file) throw UsageError("give either --password or --password-file");
  if (given && *given != "-") return given;
  if (given) {
    std::optional<std::string> line = FirstLine(in);
    if (!line) throw CliError(ExitStatus::kFailed, "no password on standard input");
    return line;
  }
  if (!file) return std::nullopt;
  std::error_code error;
  const auto size = std::filesystem::file_size(*file, error);
  // A failed size query and a file over the limit (for example 70000 bytes) both stop here with
  // kFailed. The message names either the system error or the size.
  if (error || size > kMaxPasswordFileSize) {
    throw CliError(ExitStatus::kFailed,
                   "cannot read the password file \"" + *file + "\"" +
                       (error ? ": " + error.message() : std::string(": it is too large")));
  }
  std::ifstream stream(*file, std::ios::binary);
  // A file that cannot be opened and a file with no line are reported the same way, as "no
  // password in".
  std::optional<std::string> line = stream ? FirstLine(stream) : std::nullopt;
  if (!line) throw CliError(ExitStatus::kFailed, "no password in \"" + *file + "\"");
  return line;
}

}  // namespace qrv::cli
