// The command interpreter behind a console session: the synthetic one with fixed answers, or
// a real program under a pseudo-terminal. The session handler reads its output as UTF-16 code
// units, as they go on the wire, and writes the operator's lines to it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace qrv::server {

class ServerLog;

class IConsoleShell {
 public:
  virtual ~IConsoleShell() = default;
  // Output, at most maxUnits code units, waiting up to `wait` for it; empty when none came.
  virtual std::u16string Read(std::chrono::milliseconds wait, std::size_t maxUnits) = 0;
  // One line the operator typed (without a line end).
  virtual void WriteLine(const std::string& line) = 0;
  // The interpreter has ended and all its output has been read.
  virtual bool Ended() const = 0;
};

// How the server runs its interpreter.
struct ShellSettings {
  std::string program = "synthetic";  // "synthetic", or the path of a program
  std::string user;                   // the current-user account (root only)
};

inline constexpr int kShellSystem = 0;
inline constexpr int kShellCurrentUser = 1;

// Whether the server can run the interpreter as the account of the mode: the system account
// always; the current user with the synthetic interpreter, or for a real one when the server
// runs as root and an account was named.
bool ShellAccepts(const ShellSettings& settings, int mode);

// Starts the interpreter for the mode. A real program that cannot get a pseudo-terminal falls
// back to the synthetic interpreter, with a line in the log.
std::unique_ptr<IConsoleShell> StartShell(const ShellSettings& settings, int mode, ServerLog& log);

}  // namespace qrv::server
