// "quorvane-cli shell" as a script sees it, against quorvane-server processes on loopback:
// the synthetic interpreter's byte-exact answers, the current-user account accepted and
// refused, the sessions that break, the hostile output passed on unchanged, and a real /bin/sh
// under a pseudo-terminal that leaves no process behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/pseudo_terminal.h"
#include "core/wire/text_encoding.h"
#include "server/telnet/synthetic_shell.h"
#include "support/cli_run.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using CliRun = test::CliRun;

// getline drops only the '\n', so a CR would stay in a line. A missing file gives an empty vector.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// A run whose standard output is kept byte for byte (CliRun splits lines and drops CRs).
struct RawRun {
  // Stays -1 only if never set; Raw always fills it from the run.
  int exitCode = -1;
  std::string output;
  std::string printed;  // what the shell printed besides (standard error goes there)
};

// 24 lowercase letters from random_device. Each fixture gets a fresh password, which both the
// server and the password file take from password_.
std::string RandomPassword() {
  std::random_device random;
  std::string password;
  for (int i = 0; i < 24; ++i)
    password += static_cast<char>('a' + random() % 26);
  return password;
}

// Processes whose command line is exactly these words.
bool ProcessRuns(const std::vector<std::string>& words) {
  // /proc/<pid>/cmdline holds each argument followed by a NUL, so {"sleep", "123456"} must match
  // "sleep\0123456\0" exactly.
  std::string wanted;
  for (const std::string& word : words)
    wanted += word + '\0';
  std::error_code error;
  // The error_code form keeps an unreadable /proc from throwing; the loop then finds nothing and
  // the function returns false.
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), {});
    // /proc entries that are not processes have no cmdline and read as empty, which never equals a
    // non-empty wanted string.
    if (cmdline == wanted) return true;
  }
  return false;
}

class CliShellTest : public ::testing::Test {
 protected:
  // The password and the journal path always come first, so every test's server writes its journal
  // where Journal() reads it.
  std::vector<std::string> ServerArguments(std::vector<std::string> more = {}) const {
    std::vector<std::string> arguments = {"--password", password_, "--journal", Journal()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
  // The data folder goes first and the password file last, so the CLI logs on with the fixture's
  // random password.
  CliRun Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--data-dir", (temp_.Path() / "data").string()});
    arguments.insert(arguments.end(), {"--password-file", PasswordFile()});
    return test::RunProgram(QUORVANE_CLI_PATH, arguments);
  }
  // The CLI with standard output into a file and standard input from `input`.
  RawRun Raw(std::vector<std::string> arguments, const std::string& input = {}) const {
    // The stdin file is written even for empty input, so the redirection always has a file to
    // read.
    const std::string out = (temp_.Path() / "stdout").string();
    const std::string in = temp_.Write("stdin", input).string();
    // /bin/sh does the redirections: "sh" becomes $0, the output and input paths become $1 and $2,
    // and after "shift 2" the CLI and its arguments remain in "$@".
    arguments.insert(arguments.begin(),
                     {"/bin/sh", "-c", "out=$1; in=$2; shift 2; \"$@\" <\"$in\" >\"$out\"", "sh",
                      out, in, QUORVANE_CLI_PATH, "--data-dir", (temp_.Path() / "data").string()});
    arguments.insert(arguments.end(), {"--password-file", PasswordFile()});
    // RunProgram takes the program apart from its arguments, so "/bin/sh" is taken off the front.
    const std::string program = arguments.front();
    arguments.erase(arguments.begin());
    const CliRun run = test::RunProgram(program, arguments);
    // Standard output went to the file, so what RunProgram captured is whatever else the run
    // printed.
    return {run.exitCode, testing::ReadFileBytes(out), run.All()};
  }
  std::string PasswordFile() const { return temp_.Write("pw", password_ + "\n").string(); }
  std::string Journal() const { return (temp_.Path() / "journal").string(); }
  static std::string Address(const test::ServerProcess& server) {
    return server.Host() + ":" + std::to_string(server.Port());
  }

  // The password is fixed when the fixture is built, and PasswordFile and ServerArguments both
  // read it.
  std::string password_ = RandomPassword();
  testing::TempFolder temp_;
};

TEST_F(CliShellTest, SyntheticCommandsAnswerByteExactAndReachTheJournal) {
  // Without --shell the server answers with its synthetic interpreter.
  test::ServerProcess server(ServerArguments());
  const RawRun run = Raw({"shell", Address(server), "-c", "echo h\xC3\xA9llo", "-c", "whoami", "-c",
                          "nonsense", "-c", "exit"});
  ASSERT_EQ(run.exitCode, 0) << run.printed;
  // Each -c becomes one line: the prompt echoes it, and the answer follows with CRLF endings.
  EXPECT_EQ(run.output, ("C:\\>echo h\xC3\xA9llo\r\nh\xC3\xA9llo\r\n"
                         "C:\\>whoami\r\nnt authority\\system\r\n"
                         "C:\\>nonsense\r\n'nonsense' is not recognized as a command.\r\n"
                         "C:\\>exit\r\n"));
  // The journal records the console mode first and then each line as sent, in order.
  EXPECT_EQ(Lines(Journal()),
            (std::vector<std::string>{"console-mode\t0\t0", "console-line\techo h\xC3\xA9llo",
                                      "console-line\twhoami", "console-line\tnonsense",
                                      "console-line\texit"}));
}

TEST_F(CliShellTest, LinesComeFromStandardInputWhenNoCommandIsGiven) {
  test::ServerProcess server(ServerArguments());
  // No -c is given, so lines come from standard input, where CRLF and a bare LF both end a line.
  // The 1500 ms idle time ends the session, which leaves the last prompt without a newline.
  const RawRun run = Raw({"shell", Address(server), "--idle-ms", "1500"}, "echo one\r\necho two\n");
  ASSERT_EQ(run.exitCode, 0) << run.printed;
  EXPECT_EQ(run.output, "C:\\>echo one\r\none\r\nC:\\>echo two\r\ntwo\r\nC:\\>");
}

TEST_F(CliShellTest, CurrentUserAcceptedOrRefused) {
  const struct {
    const char* name;
    std::vector<std::string> server;
    std::string account;
    int mode;
    bool refused;
  } cases[] = {
      {"accepted", {"--shell-user", "alice"}, "synthetic-pc\\alice", 1, false},
      {"refused", {"--fault", "shell:refuse-user"}, "nt authority\\system", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ServerProcess server(ServerArguments(c.server));
    const CliRun run =
        Cli({"--json", "shell", Address(server), "--user", "-c", "whoami", "--idle-ms", "1500"});
    ASSERT_EQ(run.exitCode, 0) << run.All();
    const std::string mode = "\"mode\":" + std::to_string(c.mode);
    EXPECT_NE(run.All().find(mode), std::string::npos) << run.All();
    EXPECT_NE(run.All().find(std::string("\"user_refused\":") + (c.refused ? "true" : "false")),
              std::string::npos)
        << run.All();
    // In the JSON the output's CRLF appears as the escapes \r\n, and the account's single
    // backslash appears doubled.
    EXPECT_NE(run.All().find("whoami\\r\\n" + std::string(c.account == "nt authority\\system"
                                                              ? "nt authority\\\\system"
                                                              : "synthetic-pc\\\\alice")),
              std::string::npos)
        << run.All();
    // With no exit command, the session ends by the idle time.
    EXPECT_NE(run.All().find("\"ended\":\"idle\""), std::string::npos) << run.All();
  }
}

// The server-side faults all give 1. A wrong password gives 4 and no server gives 3, the same
// statuses as logon.
TEST_F(CliShellTest, BrokenSessionsAndFailedLogonsEndWithTheirStatus) {
  const struct {
    const char* name;
    std::vector<std::string> server;
    int status;
  } cases[] = {
      {"every account refused", {"--fault", "shell:refuse-all"}, 1},
      {"output that does not decrypt", {"--fault", "shell:garbage"}, 1},
      {"output block too long", {"--fault", "shell:oversize"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ServerProcess server(ServerArguments(c.server));
    const CliRun run = Cli({"shell", Address(server), "-c", "echo x", "--idle-ms", "1500"});
    EXPECT_EQ(run.exitCode, c.status) << run.All();
  }
  {
    SCOPED_TRACE("bad password");
    // ServerArguments is not used here, so the server's password "other" differs from the one the
    // CLI sends.
    test::ServerProcess server({"--password", "other"});
    EXPECT_EQ(Cli({"shell", Address(server), "-c", "echo x"}).exitCode, 4);
  }
  {
    SCOPED_TRACE("unreachable");
    test::ServerProcess gone(ServerArguments());
    const std::string address = Address(gone);
    // The address is read before Stop, so the CLI dials a port where nothing answers any more.
    gone.Stop();
    EXPECT_EQ(Cli({"shell", address, "-c", "echo x"}).exitCode, 3);
  }
}

TEST_F(CliShellTest, HostileOutputPassesUnchanged) {
  test::ServerProcess server(ServerArguments());
  const RawRun run = Raw({"shell", Address(server), "-c", "hostile", "--idle-ms", "1500"});
  ASSERT_EQ(run.exitCode, 0) << run.printed;
  // The expected text is built from the same pieces the server sends, converted by the same
  // Utf16ToUtf8.
  std::u16string hostile;
  for (const std::u16string& piece : server::SyntheticHostileOutput())
    hostile += piece;
  // Only the lone surrogates change: UTF-8 has no form for them.
  const std::string expected = "C:\\>hostile\r\n" + Utf16ToUtf8(hostile) + "C:\\>";
  EXPECT_EQ(run.output, expected);
  EXPECT_NE(expected.find("\xF0\x9F\x98\x80"), std::string::npos);  // the split pair, joined
}

class CliRealShellTest : public CliShellTest {
 protected:
  void SetUp() override {
    // Every real-shell test is skipped where /bin/sh is not executable.
    if (!platform::IsExecutable("/bin/sh")) GTEST_SKIP() << "no /bin/sh";
  }
  // Skips when the server fell back to the synthetic interpreter (no pseudo-terminal here).
  bool FellBack(const CliRun& run) const { return run.All().find("C:\\>") != std::string::npos; }
};

TEST_F(CliRealShellTest, ShellAnswersArithmeticAndLeavesNoProcess) {
  test::ServerProcess server(ServerArguments({"--shell", "/bin/sh"}));
  // A six-digit number from 100000 to 899999 makes the background sleep's command line unique to
  // this run, so ProcessRuns finds only this process.
  const std::string marker = std::to_string(100000 + std::random_device()() % 800000);
  const CliRun run =
      Cli({"shell", Address(server), "-c", "echo $((6*7))", "-c", "sleep " + marker + " &", "-c",
           "printf '\\303\\251\\n'", "--idle-ms", "3000"});
  if (FellBack(run)) GTEST_SKIP() << "no pseudo-terminal: the server answered synthetically";
  ASSERT_EQ(run.exitCode, 0) << run.All();
  EXPECT_TRUE(run.Has("42")) << run.All();
  EXPECT_TRUE(run.Has("\xC3\xA9")) << run.All();
  // The sleep may outlive the session for a short while, so the check polls for up to 20 seconds
  // before failing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ProcessRuns({"sleep", marker}) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ProcessRuns({"sleep", marker}));
}

TEST_F(CliRealShellTest, ExitEndsTheSessionWithTheRestOfTheOutput) {
  test::ServerProcess server(ServerArguments({"--shell", "/bin/sh"}));
  // The idle time of 20 seconds is long, so the end must come from "exit" and be reported as
  // "server closed".
  const CliRun run =
      Cli({"--json", "shell", Address(server), "-c", "echo bye; exit", "--idle-ms", "20000"});
  if (FellBack(run)) GTEST_SKIP() << "no pseudo-terminal: the server answered synthetically";
  ASSERT_EQ(run.exitCode, 0) << run.All();
  EXPECT_NE(run.All().find("\\r\\nbye\\r\\n"), std::string::npos) << run.All();
  EXPECT_NE(run.All().find("\"ended\":\"server closed\""), std::string::npos) << run.All();
}

TEST_F(CliRealShellTest, CurrentUserRunsAsTheNamedAccount) {
  // Running the shell as another account requires the server process to be root, so the test is
  // skipped otherwise.
  if (!platform::RunningAsRoot()) GTEST_SKIP() << "--shell-user needs the server to run as root";
  test::ServerProcess server(ServerArguments({"--shell", "/bin/sh", "--shell-user", "nobody"}));
  const CliRun run = Cli({"shell", Address(server), "--user", "-c", "id -un", "--idle-ms", "3000"});
  if (FellBack(run)) GTEST_SKIP() << "no pseudo-terminal: the server answered synthetically";
  ASSERT_EQ(run.exitCode, 0) << run.All();
  EXPECT_TRUE(run.Has("nobody")) << run.All();
}

TEST(ServerShellOptionsTest, RealShellWithoutPasswordIsRefusedAtStart) {
  // A server started with a real shell and no --password stops at once with 2.
  const CliRun run =
      test::RunProgram(QUORVANE_SERVER_PATH, {"--listen", "127.0.0.1:0", "--shell", "/bin/sh"});
  EXPECT_EQ(run.exitCode, 2);
}

}  // namespace
}  // namespace qrv
