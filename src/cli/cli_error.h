// What a command throws to end with a message and an exit status; the dispatcher prints it.
#pragma once

#include <stdexcept>
#include <string>

#include "cli/exit_status.h"

namespace qrv::cli {

class CliError : public std::runtime_error {
 public:
  CliError(ExitStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  ExitStatus Status() const noexcept { return status_; }

 private:
  ExitStatus status_;
};

// A wrong command line: the dispatcher adds the command's synopsis.
class UsageError : public CliError {
 public:
  explicit UsageError(const std::string& message) : CliError(ExitStatus::kUsage, message) {}
};

}  // namespace qrv::cli
