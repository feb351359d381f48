// The real command interpreter of the console session, and the choice between it and the
// synthetic one.
#include "server/telnet/pty_shell.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "server/server_log.h"
#include "server/telnet/synthetic_shell.h"

namespace qrv::server {
namespace {

std::string EnvironmentValue(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

std::unique_ptr<PtyShell> PtyShell::Start(const std::string& program, const std::string& user,
                                          std::string& error) {
  platform::PseudoTerminalProgram start;
  start.path = program;
  start.user = user;
  // A dumb terminal, so the interpreter sends as few terminal sequences as it can, and a UTF-8
  // locale, so it reads and writes UTF-8.
  start.environment = {
      "TERM=dumb",        "LANG=C.UTF-8",
      "LC_ALL=C.UTF-8",   "PATH=" + EnvironmentValue("PATH", "/usr/local/bin:/usr/bin:/bin"),
      "SHELL=" + program,
  };
  if (user.empty()) {
    start.environment.push_back("HOME=" + EnvironmentValue("HOME", "/"));
    start.environment.push_back("USER=" + EnvironmentValue("USER", "root"));
  } else {
    start.environment.push_back("USER=" + user);
    start.environment.push_back("LOGNAME=" + user);
  }
  auto terminal = platform::PseudoTerminal::Start(start, error);
  if (!terminal) return nullptr;
  return std::unique_ptr<PtyShell>(new PtyShell(std::move(terminal)));
}

std::u16string PtyShell::Read(std::chrono::milliseconds wait, std::size_t maxUnits) {
  std::u16string out;
  if (ended_) return out;
  // Each byte makes at most one code unit.
  std::vector<std::uint8_t> bytes(std::max<std::size_t>(maxUnits, 4) - 3);
  bool ended = false;
  const std::size_t count = terminal_->Read(bytes, wait, ended);
  decoder_.Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), count), out);
  if (ended) {
    decoder_.Finish(out);
    ended_ = true;
    terminal_->HangUp();
  }
  return out;
}

void PtyShell::WriteLine(const std::string& line) {
  if (!terminal_->Write(line + "\n")) ended_ = true;
}

bool ShellAccepts(const ShellSettings& settings, int mode) {
  if (mode == kShellSystem) return true;
  if (mode != kShellCurrentUser) return false;
  if (settings.program == "synthetic") return true;
  return platform::RunningAsRoot() && !settings.user.empty();
}

std::unique_ptr<IConsoleShell> StartShell(const ShellSettings& settings, int mode, ServerLog& log) {
  if (settings.program != "synthetic") {
    std::string error;
    auto shell = PtyShell::Start(settings.program,
                                 mode == kShellCurrentUser ? settings.user : std::string(), error);
    if (shell) return shell;
    log.Line("console: " + settings.program + " cannot run (" + error +
             "); the synthetic interpreter answers instead");
  }
  return std::make_unique<SyntheticShell>(mode, settings.user);
}

}  // namespace qrv::server
