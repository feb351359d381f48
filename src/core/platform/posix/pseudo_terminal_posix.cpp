// Programs under a pseudo-terminal on POSIX systems.
#include "core/platform/pseudo_terminal.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace qrv::platform {
namespace {

// Builds the null-terminated pointer array that execve expects. The pointers point into `texts`,
// so those strings must stay alive and unchanged until execve has run.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Every process of the session (the program's descendants that did not leave it), from /proc
// where there is one.
std::vector<pid_t> SessionMembers(pid_t session) {
  std::vector<pid_t> members;
  std::error_code error;
  // With the error_code form, a missing or unreadable /proc gives an end iterator, so the result
  // is simply empty.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    char* end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    // Only names made wholly of a positive decimal number, such as "1234", are process entries;
    // "self" or "net" fail the `*end` check.
    if (end == name.c_str() || *end != '\0' || pid <= 0) continue;
    // A process that exited during the scan makes getsid return -1, which never equals the
    // positive session id passed in, so it is skipped.
    if (getsid(static_cast<pid_t>(pid)) == session) members.push_back(static_cast<pid_t>(pid));
  }
  return members;
}

}  // namespace

bool RunningAsRoot() {
  return geteuid() == 0;
}

// Needs both a regular file and execute permission, so an empty path or a directory gives false;
// access() checks against the real user and group IDs.
bool IsExecutable(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error) &&
         access(path.c_str(), X_OK) == 0;
}

// All failures before fork return null with `error` set. Failures inside the child show up only as
// its exit status: 126 for setup, 127 when execve fails.
std::unique_ptr<PseudoTerminal> PseudoTerminal::Start(const PseudoTerminalProgram& program,
                                                      std::string& error) {
  // Everything the child needs is prepared here: between fork and exec only calls that are
  // safe in a copy of a threaded process are made.
  std::vector<std::string> argvTexts = {program.path};
  argvTexts.insert(argvTexts.end(), program.arguments.begin(), program.arguments.end());
  std::vector<std::string> envTexts = program.environment;
  std::vector<char*> argv = Pointers(argvTexts);
  std::vector<char*> envp = Pointers(envTexts);

  bool switchUser = false;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string home = program.workingFolder;
  // Switching accounts needs root, and this is checked before any terminal is opened.
  if (!program.user.empty()) {
    if (!RunningAsRoot()) {
      error = "only root may run a program as " + program.user;
      return nullptr;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwnam_r(program.user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
      error = "no account " + program.user;
      return nullptr;
    }
    // `entry`'s strings live in `buffer`, so pw_dir is copied into `home` below while the buffer
    // is still in scope.
    switchUser = true;
    uid = entry.pw_uid;
    gid = entry.pw_gid;
    // getgrouplist returns -1 when the user has more than `count` groups and sets `count` to the
    // number needed. With 70 groups, the first call fails with count 70 and the second fills 70
    // slots. With 3 groups, the first call succeeds and the resize below trims the vector to 3.
    int count = 64;
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(program.user.c_str(), gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count));
      getgrouplist(program.user.c_str(), gid, groups.data(), &count);
    }
    groups.resize(static_cast<std::size_t>(count));
    if (home.empty() && entry.pw_dir != nullptr) home = entry.pw_dir;
  }

  // O_NOCTTY keeps the master from becoming the server's controlling terminal. grantpt and
  // unlockpt must succeed before the child can open the slave side.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return nullptr;
  }
  char slaveName[128] = {};
  if (ptsname_r(master, slaveName, sizeof slaveName) != 0) {
    error = std::string("no pseudo-terminal name: ") + std::strerror(errno);
    close(master);
    return nullptr;
  }
  // The window size set on the master becomes the terminal's size: 24 rows by 80 columns until
  // changed.
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);

  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("fork failed: ") + std::strerror(errno);
    close(master);
    return nullptr;
  }
  if (pid == 0) {
    // setsid makes the child a session and group leader with no controlling terminal. That lets
    // TIOCSCTTY give it the slave, and it makes the session and group id equal to pid, which
    // HangUp relies on.
    setsid();
    const int slave = open(slaveName, O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // Nothing of the server (its listening socket, its sessions) may reach the program.
    const long maxFd = sysconf(_SC_OPEN_MAX);
    // Closes descriptors from 3 up to the open-file limit, using 65536 when sysconf fails or
    // reports more.
    for (int fd = 3; fd < (maxFd > 0 && maxFd < 65536 ? maxFd : 65536); ++fd)
      close(fd);
    // The child inherits the parent's signal mask, and ignored signals stay ignored across execve,
    // so both are reset here to give the program default signal behaviour.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (switchUser) {
      // Group changes need root, so setgroups and setgid come before setuid, which drops root.
      if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
        _exit(126);
    }
    if (!home.empty() && chdir(home.c_str()) != 0) {
      // The program starts where the server runs instead.
    }
    // execve does no PATH search, so program.path has to name the file itself.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(master, pid));
}

PseudoTerminal::~PseudoTerminal() {
  HangUp();
}

// Waits up to `wait` for output, then drains what is already available using zero-timeout polls
// until `out` is full. `ended` is set only when nothing was read; for example, 10 bytes followed
// by EIO returns 10, and the next call returns 0 with ended true. A timeout leaves `ended`
// untouched.
std::size_t PseudoTerminal::Read(std::span<std::uint8_t> out, std::chrono::milliseconds wait,
                                 bool& ended) {
  if (master_ < 0) {
    ended = true;
    return 0;
  }
  pollfd poller{master_, POLLIN, 0};
  int ready = poll(&poller, 1, static_cast<int>(wait.count()));
  std::size_t count = 0;
  while (ready > 0 && count < out.size()) {
    const ssize_t got = read(master_, out.data() + count, out.size() - count);
    if (got > 0) {
      count += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      // EIO (or end of file): the program's side is closed and everything was read.
      ended = count == 0;
      break;
    }
    poller.revents = 0;
    ready = poll(&poller, 1, 0);
  }
  return count;
}

// Writes block until all bytes are taken, retrying on EINTR. Returns false on any other error or
// once HangUp has closed the master.
bool PseudoTerminal::Write(std::string_view bytes) {
  while (master_ >= 0 && !bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return master_ >= 0;
}

// Sends SIGHUP, waits up to kHangUpGrace polling every 10 ms, then sends SIGKILL and reaps.
// `reaped_` and master_ = -1 make a second call, such as from the destructor, only a no-op close.
void PseudoTerminal::HangUp() {
  if (pid_ <= 0 || reaped_) {
    if (master_ >= 0) close(master_);
    master_ = -1;
    return;
  }
  // -pid_ targets the child's own process group; SessionMembers also reaches members that moved to
  // other groups in the same session.
  kill(-pid_, SIGHUP);
  for (const pid_t member : SessionMembers(pid_))
    kill(member, SIGHUP);
  if (master_ >= 0) close(master_);  // the terminal hangs up for everything still on it
  master_ = -1;
  const auto deadline = std::chrono::steady_clock::now() + kHangUpGrace;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reaped_ = true;
  // What the program started and left behind in its session goes too.
  for (const pid_t member : SessionMembers(pid_))
    kill(member, SIGKILL);
}

}  // namespace qrv::platform
