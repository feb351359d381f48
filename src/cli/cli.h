// The command-line client as a function: global options, the command, its exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace qrv::cli {

class CommandRegistry;

// Every command of the client.
CommandRegistry& Commands();

// Runs the command line (without the program name). Global options stand before the
// command: --data-dir DIR, --program-dir DIR, --json, --help, --version. Results go to out,
// messages to err; in --json mode a failure is also a JSON document on out:
//   {"error":{"exit_status":N,"message":"..."}}
ExitStatus RunCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  std::ostream& err);

}  // namespace qrv::cli
