// Child processes on POSIX systems: fork and exec with a pipe on standard output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "core/base/error.h"
#include "core/platform/child_process.h"

namespace qrv::platform {

// Per-child bookkeeping kept behind a pointer; pid stays -1 until Start succeeds, and outputFd is
// the read end of the child's standard-output pipe.
struct ChildProcess::State {
  pid_t pid = -1;
  int outputFd = -1;
  std::string pending;  // bytes read after the last line end
  // Set once a read reports end of output or an error; ReadLine then only hands out complete lines
  // still in pending.
  bool outputClosed = false;
  // Filled by Wait or IsRunning once the child is reaped, so the code is kept and the pid is never
  // waited on twice.
  std::optional<int> exitCode;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

// Kills and reaps a child that is still running, so destroying the object leaves no process and no
// zombie behind.
ChildProcess::~ChildProcess() {
  if (IsRunning()) Terminate();
  if (state_->outputFd >= 0) ::close(state_->outputFd);
}

namespace {

// Our environment with the changes, as "NAME=VALUE" texts; made before fork, since the child
// may only make async-signal-safe calls.
std::vector<std::string> ChangedEnvironment(const ChildProcess::EnvironmentChanges& changes) {
  std::vector<std::string> result;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    const std::string_view name = text.substr(0, text.find('='));
    bool changed = false;
    // A variable is dropped if any change names it, whether the change sets a value or removes it;
    // with a change (PATH, none), PATH is left out and nothing is added back.
    for (const auto& change : changes)
      changed = changed || change.first == name;
    if (!changed) result.emplace_back(text);
  }
  // Changes with a value are appended after the kept variables; changes without one only remove.
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

}  // namespace

void ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const EnvironmentChanges& environment) {
  // The environment and argument arrays are built before fork; envp points into variables, which
  // must outlive execve.
  std::vector<std::string> variables = ChangedEnvironment(environment);
  std::vector<char*> envp;
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  int fds[2];
  // Both ends close on exec; dup2 in the child makes a standard-output copy without that flag, so
  // only that copy reaches the new program.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw Error(ErrorKind::kFileError,
                "cannot create a pipe: " + std::string(std::strerror(errno)));
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw Error(ErrorKind::kFileError, "cannot start " + program);
  }
  // If execve fails the child exits with 127, which Wait reports like any exit code.
  if (pid == 0) {
    // In the child only async-signal-safe calls until exec.
    ::dup2(fds[1], STDOUT_FILENO);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent keeps only the read end; with its write end closed, ReadLine sees end of output
  // once the child side closes its copies.
  state_->pid = pid;
  state_->outputFd = fds[0];
}

// Returns the next line without its newline and one trailing carriage return, reading more as
// needed: pending "ab\r\ncd" gives "ab" and keeps "cd". Returns nullopt on timeout, poll error, or
// ended output with no complete line pending.
std::optional<std::string> ChildProcess::ReadLine(Timeout timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto end = state_->pending.find('\n');
    if (end != std::string::npos) {
      std::string line = state_->pending.substr(0, end);
      state_->pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (state_->outputClosed || state_->outputFd < 0) return std::nullopt;
    int waitMs = -1;
    // The time left is recomputed each pass, so several partial reads share one deadline; an
    // infinite timeout polls with -1.
    if (!IsInfinite(timeout)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      waitMs = static_cast<int>(left.count());
    }
    pollfd fd{state_->outputFd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = ::read(state_->outputFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes means end of output, and a read error is treated the same; the loop then returns
    // any complete line left before giving nullopt.
    if (got <= 0) {
      state_->outputClosed = true;
      continue;
    }
    state_->pending.append(buffer, static_cast<std::size_t>(got));
  }
}

namespace {

// The exit status for a normal exit, 128 plus the signal number for a signal (143 for SIGTERM,
// 15), -1 otherwise.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

void ChildProcess::Interrupt() {
  if (IsRunning()) ::kill(state_->pid, SIGINT);
}

int ChildProcess::Terminate() {
  // SIGTERM only asks; Wait then blocks until the child has exited.
  if (IsRunning()) ::kill(state_->pid, SIGTERM);
  return Wait();
}

int ChildProcess::Wait() {
  // A cached code is returned without waitpid; -1 comes before Start or on a waitpid error, and is
  // not cached.
  if (state_->exitCode) return *state_->exitCode;
  if (state_->pid < 0) return -1;
  int status = 0;
  while (::waitpid(state_->pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  state_->exitCode = DecodeStatus(status);
  return *state_->exitCode;
}

// Polls with WNOHANG and, if the child has finished, reaps it and caches its code, so a later Wait
// returns at once.
bool ChildProcess::IsRunning() const {
  if (state_->pid < 0 || state_->exitCode) return false;
  int status = 0;
  const pid_t done = ::waitpid(state_->pid, &status, WNOHANG);
  if (done == state_->pid) {
    state_->exitCode = DecodeStatus(status);
    return false;
  }
  return true;
}

}  // namespace qrv::platform
