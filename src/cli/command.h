// One command of the command-line client ("book list", later "ping", "logon", ...).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/exit_status.h"

namespace qrv::cli {

class CliContext;

class Command {
 public:
  virtual ~Command() = default;

  // The words that name the command: "book list".
  virtual std::string_view Name() const = 0;
  // The command's arguments and options after its name: "ENTRY [--port N]".
  virtual std::string_view Synopsis() const = 0;
  // One line for the command lists.
  virtual std::string_view Summary() const = 0;
  // What --help prints after the synopsis: the options, one a line; may be empty.
  virtual std::string_view Details() const { return {}; }

  // Runs the command with the words after its name. Returns the exit status, or throws
  // CliError (UsageError for a wrong command line) or qrv::Error; the dispatcher prints
  // either and turns it into the exit status.
  virtual ExitStatus Run(CliContext& context, std::span<const std::string> arguments) = 0;
};

}  // namespace qrv::cli
