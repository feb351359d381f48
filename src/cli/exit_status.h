// The command-line client's exit statuses, the same for every command.
#pragma once

#include "core/base/error.h"

namespace qrv::cli {

enum class ExitStatus : int {
  kDone = 0,          // the command did what it was asked
  kFailed = 1,        // refused or failed by the server, or a local operation failed
  kUsage = 2,         // the command line is wrong
  kUnreachable = 3,   // no connection to the server could be made
  kLogonRefused = 4,  // the server refused the logon
};

// The status for an error that core code raised or a feature's outcome stands for (the error
// table, core/base/error_table.h): connections that could not be made or timed out are "not
// reachable", a refused authentication is "logon refused", everything else failed.
ExitStatus ExitStatusFor(ErrorKind kind) noexcept;

}  // namespace qrv::cli
