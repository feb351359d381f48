// A program run under a pseudo-terminal, as a terminal session runs a shell: its standard
// input, output and error are the terminal, it leads a session and process group of its own,
// and hanging up ends it and everything it started.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::platform {

struct PseudoTerminalProgram {
  std::string path;                      // the program's path
  std::vector<std::string> arguments;    // after the program's name
  std::vector<std::string> environment;  // the whole environment, "NAME=VALUE" each
  std::string workingFolder;             // empty: this process's
  // Run under this account (needs root); empty: this process's.
  std::string user;
};

class PseudoTerminal {
 public:
  // When the program does not end on the hang-up, it is killed after this long.
  static constexpr std::chrono::milliseconds kHangUpGrace{2000};

  // Starts the program; null with the reason in `error` when no terminal opens, the account
  // is unknown or the program cannot be started.
  static std::unique_ptr<PseudoTerminal> Start(const PseudoTerminalProgram& program,
                                               std::string& error);
  // Hangs up (HangUp) when that has not happened yet.
  ~PseudoTerminal();

  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Waits up to `wait` for output, then reads what is there, at most out.size() bytes.
  // Returns the count (0: nothing came); `ended` becomes true once the program's side of the
  // terminal is closed and everything it wrote was read.
  std::size_t Read(std::span<std::uint8_t> out, std::chrono::milliseconds wait, bool& ended);
  // Writes the bytes as typed input; false when the terminal is gone.
  bool Write(std::string_view bytes);

  // SIGHUP to the program's session, SIGKILL to what is left of it after kHangUpGrace, and
  // the program reaped. Safe to call more than once.
  void HangUp();
  int ProcessId() const noexcept { return pid_; }

 private:
  PseudoTerminal(int master, int pid) : master_(master), pid_(pid) {}

  int master_ = -1;
  int pid_ = -1;
  bool reaped_ = false;
};

// True when this process may run programs under other accounts.
bool RunningAsRoot();
// Whether the path names a file this process may execute.
bool IsExecutable(const std::string& path);

}  // namespace qrv::platform
