// The file commands of quorvane-cli as a script sees them, against a quorvane-server process
// that serves a temporary folder: what they print, what they leave on both sides, and the
// exit statuses 0 to 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_server_test.h"
#include "core/platform/child_process.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

using CliRun = test::CliRun;

// Each test starts with a server whose root holds src/a.txt (5 bytes) and src/sub/b.bin (700000
// bytes), addressed from the CLI as C:\src, and with an empty local folder.
class CliFileTest : public test::CliServerTest {
 protected:
  CliFileTest() {
    temp_.Write("root/src/a.txt", "alpha");
    temp_.Write("root/src/sub/b.bin", std::string(700'000, 'b'));
    fs::create_directories(temp_.Path() / "local");
    // Started with no faults; tests that need faults restart it with RestartServer.
    StartServerWith({});
  }

  // Restarts the server with these faults.
  void RestartServer(const std::vector<std::string>& faults) { StartServerWith({}, faults); }

  // Starts quorvane-cli with its standard error joined to its output (through the shell,
  // which then becomes the client), for a test that interrupts it.
  void StartCli(platform::ChildProcess& process, std::vector<std::string> arguments) const {
    // The shell is exec'd, so the CLI replaces it. "$0" receives the CLI path and "$@" the rest,
    // and 2>&1 puts the cancel message in the stream ReadLine reads. As in Cli, the data dir comes
    // first and the password file last.
    arguments.insert(arguments.begin(), {"-c", "exec \"$0\" \"$@\" 2>&1", QUORVANE_CLI_PATH,
                                         "--data-dir", Data().string()});
    arguments.insert(arguments.end(), {"--password-file", PasswordFile()});
    process.Start("/bin/sh", arguments);
  }

  // Waits, within a bound, until the path holds at least `size` bytes.
  static bool WaitForBytes(const fs::path& path, std::uintmax_t size) {
    // The error_code overloads make a path that is not there yet get polled again instead of
    // throwing. It polls every 5 ms for up to 20 seconds and returns false on timeout; with size 0
    // it only waits for the file to appear.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code error;
    while (!(fs::exists(path, error) && fs::file_size(path, error) >= size)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // The lines the program prints until it ends, or until the time is up.
  static std::vector<std::string> LinesUntilEnd(platform::ChildProcess& process,
                                                std::chrono::seconds patience) {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Each read waits up to 200 ms. The loop ends early only when a read comes back empty and the
    // process has exited, so output written before the exit is still collected; a process that
    // never ends stops at the deadline.
    while (std::chrono::steady_clock::now() < deadline) {
      const auto line = process.ReadLine(std::chrono::milliseconds(200));
      if (line) {
        lines.push_back(*line);
      } else if (!process.IsRunning()) {
        break;
      }
    }
    return lines;
  }
};

TEST_F(CliFileTest, LsListsAFolderAndTheDrives) {
  const CliRun folder = Cli({"ls", Server(), "C:\\src"});
  EXPECT_EQ(folder.exitCode, 0) << folder.All();
  ASSERT_GE(folder.lines.size(), 4u) << folder.All();
  EXPECT_EQ(folder.lines[0].substr(0, 4), "KIND");
  EXPECT_EQ(folder.lines[1].substr(0, 6), "parent");
  EXPECT_NE(folder.All().find("a.txt"), std::string::npos);
  EXPECT_NE(folder.All().find("5 "), std::string::npos) << "the size of a.txt";

  const CliRun drives = Cli({"--json", "ls", Server(), ""});
  EXPECT_EQ(drives.exitCode, 0);
  ASSERT_EQ(drives.lines.size(), 1u);
  EXPECT_NE(drives.lines[0].find("\"path\":\"C:\\\\\",\"kind\":\"drive\""), std::string::npos)
      << drives.lines[0];

  EXPECT_EQ(Cli({"ls", Server(), "C:\\..\\"}).exitCode, 1) << "outside the root";
}

// put sends back the tree that get fetched, so bytes_transferred is 5 + 700000 = 700005, the sizes
// of the two files.
TEST_F(CliFileTest, GetAndPutCopyTreesBothWays) {
  const CliRun get = Cli({"get", Server(), "C:\\src", Local().string()});
  EXPECT_EQ(get.exitCode, 0) << get.All();
  EXPECT_EQ(ReadFileBytes(Local() / "src/a.txt"), "alpha");
  EXPECT_EQ(fs::file_size(Local() / "src/sub/b.bin"), 700'000u);
  EXPECT_TRUE(get.Has("Copying completed.")) << get.All();

  // The target folder is made first; OnErrorDecidesWhetherToGoOn shows that a put into a folder
  // that does not exist fails.
  fs::create_directory(Root() / "up");
  const CliRun put = Cli({"--json", "put", Server(), (Local() / "src").string(), "C:\\up"});
  EXPECT_EQ(put.exitCode, 0) << put.All();
  ASSERT_EQ(put.lines.size(), 1u);
  EXPECT_NE(put.lines[0].find("\"clean\":true"), std::string::npos) << put.lines[0];
  EXPECT_NE(put.lines[0].find("\"bytes_transferred\":700005"), std::string::npos);
  EXPECT_EQ(UploadedBytes(Root() / "up/src/a.txt", "alpha"), "alpha");
}

// --overwrite takes its value either as the next argument or after '='. none keeps the local
// "old"; all replaces it with the server's "alpha".
TEST_F(CliFileTest, OverwriteAllOrNone) {
  temp_.Write("local/a.txt", "old");
  const CliRun none =
      Cli({"get", Server(), "C:\\src\\a.txt", Local().string(), "--overwrite", "none"});
  EXPECT_EQ(none.exitCode, 0) << none.All();
  EXPECT_EQ(ReadFileBytes(Local() / "a.txt"), "old");
  const CliRun all = Cli({"get", Server(), "C:\\src\\a.txt", Local().string(), "--overwrite=all"});
  EXPECT_EQ(all.exitCode, 0) << all.All();
  EXPECT_EQ(ReadFileBytes(Local() / "a.txt"), "alpha");
}

// By default the put stops at the first failure: result 2 and no per-file message. With --on-error
// continue the result is 0 but the file error is listed and the status is still 1. In both cases
// no folder is left on the server.
TEST_F(CliFileTest, OnErrorDecidesWhetherToGoOn) {
  // The server cannot create a folder below a target folder that does not exist.
  temp_.Write("local/t/f", "f");
  const CliRun abort = Cli({"--json", "put", Server(), (Local() / "t").string(), "C:\\missing"});
  EXPECT_EQ(abort.exitCode, 1);
  ASSERT_EQ(abort.lines.size(), 1u);
  EXPECT_NE(abort.lines[0].find("\"result\":2"), std::string::npos) << abort.lines[0];
  EXPECT_EQ(abort.lines[0].find("Unable to create the file"), std::string::npos);

  const CliRun go = Cli({"--json", "put", Server(), (Local() / "t").string(), "C:\\missing",
                         "--on-error", "continue"});
  EXPECT_EQ(go.exitCode, 1) << "the file could not be created either";
  ASSERT_EQ(go.lines.size(), 1u);
  EXPECT_NE(go.lines[0].find("\"result\":0"), std::string::npos) << go.lines[0];
  // Each backslash of the path is doubled by JSON escaping and doubled again by C++ escaping.
  EXPECT_NE(go.lines[0].find("Unable to create the file: C:\\\\missing\\\\t\\\\f"),
            std::string::npos)
      << go.lines[0];
  EXPECT_FALSE(fs::exists(Root() / "missing"));
}

// mv-put removes m1 and m2 locally once they are on the server; mv-get then moves m1 back and
// removes it from the server.
TEST_F(CliFileTest, MovesDeleteTheSourcesThatArrived) {
  temp_.Write("local/m1", "1");
  temp_.Write("local/m2", "2");
  const CliRun up =
      Cli({"mv-put", Server(), (Local() / "m1").string(), (Local() / "m2").string(), "C:\\"});
  EXPECT_EQ(up.exitCode, 0) << up.All();
  EXPECT_FALSE(fs::exists(Local() / "m1"));
  EXPECT_EQ(UploadedBytes(Root() / "m2", "2"), "2");
  const CliRun down = Cli({"mv-get", Server(), "C:\\m1", "C:\\m2", Local().string()});
  EXPECT_EQ(down.exitCode, 0) << down.All();
  EXPECT_FALSE(fs::exists(Root() / "m1"));
  EXPECT_EQ(ReadFileBytes(Local() / "m1"), "1");
  EXPECT_TRUE(down.Has("Moving completed.")) << down.All();
}

// A move deletes only what the server shows it holds: to the server, a file the server
// answered for but did not keep stays here, the last one too; from the server, a file made
// after its list or left out of it stays there.
TEST_F(CliFileTest, MovesKeepWhatTheServerDoesNotShow) {
  temp_.Write("local/m1", "1");
  temp_.Write("local/m2", "2");
  // With this fault the server answers for m2 but does not keep it. The CLI removes m1, which
  // arrived, keeps m2 and exits 1.
  RestartServer({"transfer:lose-writes:m2"});
  const CliRun up =
      Cli({"mv-put", Server(), (Local() / "m1").string(), (Local() / "m2").string(), "C:\\"});
  EXPECT_EQ(up.exitCode, 1) << up.All();
  EXPECT_FALSE(fs::exists(Local() / "m1"));
  EXPECT_EQ(ReadFileBytes(Local() / "m2"), "2");
  EXPECT_FALSE(fs::exists(Root() / "m2"));

  // Two ways a file stays on the server: it is created after the list was taken, or it is hidden
  // from the list.
  const struct {
    const char* fault;
    const char* survivor;  // below src on the server
  } cases[] = {
      {"transfer:create-after-list:late.txt", "late.txt"},
      {"transfer:hide:b.bin", "sub/b.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // The source tree is rewritten and the local copy cleared on each pass, because the previous
    // mv-get moved a.txt off the server.
    temp_.Write("root/src/a.txt", "alpha");
    temp_.Write("root/src/sub/b.bin", std::string(700'000, 'b'));
    fs::remove_all(Local() / "src");
    RestartServer({c.fault});
    const CliRun down =
        Cli({"mv-get", Server(), "C:\\src", Local().string(), "--on-error", "continue"});
    EXPECT_EQ(ReadFileBytes(Local() / "src/a.txt"), "alpha") << down.All();
    EXPECT_FALSE(fs::exists(Root() / "src/a.txt"));
    EXPECT_TRUE(fs::exists(Root() / "src" / c.survivor));
    EXPECT_FALSE(fs::exists(Local() / "src" / c.survivor));
  }
}

TEST_F(CliFileTest, AListingOfMoreThanAMillionItemsEndsTheSession) {
  // A listing of 1000001 entries goes over the million limit: ls exits 1 and prints nothing.
  RestartServer({"transfer:list-flood:1000001"});
  const CliRun ls = Cli({"ls", Server(), "C:\\src"});
  EXPECT_EQ(ls.exitCode, 1);
  EXPECT_TRUE(ls.lines.empty()) << ls.All();
}

// Ctrl+C during a transfer cancels it: the partly received file keeps its dates, a line
// says the command was cancelled and the exit status is 1.
TEST_F(CliFileTest, CtrlCCancelsATransfer) {
  // An 8 MiB file whose date is set 400 days back, so a date copied from the server can be told
  // from the download time. The interrupt is sent once 1 MiB is on disk, so the partial file must
  // end between 1 MiB and 8 MiB.
  const fs::path big = temp_.Write("root/slow/big.bin", std::string(8 * 1024 * 1024, 'x'));
  // Floored to whole seconds so the set time has no sub-second part; the check below allows 2
  // seconds either way.
  const auto date = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                    std::chrono::hours(24 * 400);
  fs::last_write_time(big, date);
  RestartServer({"transfer:stall:300"});
  platform::ChildProcess cli;
  StartCli(cli, {"get", Server(), "C:\\slow\\big.bin", Local().string()});
  ASSERT_TRUE(WaitForBytes(Local() / "big.bin", 1024 * 1024));
  cli.Interrupt();
  const std::vector<std::string> lines = LinesUntilEnd(cli, std::chrono::seconds(30));
  // Wait returns the exit status, which is 1 for a cancelled command.
  EXPECT_EQ(cli.Wait(), 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "quorvane-cli: get cancelled"), lines.end());
  const auto partial = fs::file_size(Local() / "big.bin");
  EXPECT_GE(partial, 1024u * 1024u);
  EXPECT_LT(partial, 8u * 1024u * 1024u);
  const auto kept = fs::last_write_time(Local() / "big.bin");
  EXPECT_LT(std::chrono::abs(kept - date), std::chrono::seconds(2));
}

// A second Ctrl+C does not wait for the server: the session ends at once.
TEST_F(CliFileTest, ASecondCtrlCStopsAtOnce) {
  // WaitForBytes with 0 waits only until the local file exists. Two interrupts 300 ms apart
  // follow, and the 4-second limit on output is what shows the second one did not wait for the
  // server.
  temp_.Write("root/slow/big.bin", std::string(2 * 1024 * 1024, 'x'));
  RestartServer({"transfer:stall:6000"});
  platform::ChildProcess cli;
  StartCli(cli, {"get", Server(), "C:\\slow\\big.bin", Local().string()});
  ASSERT_TRUE(WaitForBytes(Local() / "big.bin", 0));
  cli.Interrupt();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  cli.Interrupt();
  const std::vector<std::string> lines = LinesUntilEnd(cli, std::chrono::seconds(4));
  ASSERT_FALSE(cli.IsRunning()) << "still waiting for the server";
  EXPECT_EQ(cli.Wait(), 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "quorvane-cli: get cancelled"), lines.end());
}

// mkdir on an existing folder fails with 1, and rename reports done with reply 0 in JSON. rm takes
// several paths, a folder and a file here, and fails with 1 for a path the server does not have.
TEST_F(CliFileTest, FolderCommands) {
  EXPECT_EQ(Cli({"mkdir", Server(), "C:\\new"}).exitCode, 0);
  EXPECT_TRUE(fs::is_directory(Root() / "new"));
  EXPECT_EQ(Cli({"mkdir", Server(), "C:\\new"}).exitCode, 1) << "it exists";
  const CliRun renamed = Cli({"--json", "rename", Server(), "C:\\new", "C:\\newer"});
  EXPECT_EQ(renamed.exitCode, 0);
  EXPECT_EQ(renamed.lines, std::vector<std::string>{"{\"rename\":{\"done\":true,\"reply\":0}}"});
  EXPECT_TRUE(fs::is_directory(Root() / "newer"));
  const CliRun removed = Cli({"rm", Server(), "C:\\newer", "C:\\src\\a.txt"});
  EXPECT_EQ(removed.exitCode, 0) << removed.All();
  EXPECT_FALSE(fs::exists(Root() / "newer"));
  EXPECT_FALSE(fs::exists(Root() / "src/a.txt"));
  EXPECT_EQ(Cli({"rm", Server(), "C:\\nothing"}).exitCode, 1) << "not on the server";
}

// The cases are built in the test body because they call Server() and Local(). For the logon case
// withPassword is false, and the wrong password file comes with the arguments instead.
TEST_F(CliFileTest, ExitStatuses) {
  const fs::path wrong = temp_.Write("wrong", "nope\n");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool withPassword;
    int exitCode;
  } cases[] = {
      {"usage: a bad --overwrite",
       {"get", Server(), "C:\\src\\a.txt", Local().string(), "--overwrite", "maybe"},
       true,
       2},
      {"usage: paths in two folders",
       {"get", Server(), "C:\\src\\a.txt", "C:\\x\\y", Local().string()},
       true,
       2},
      {"usage: too few arguments", {"put", Server(), "C:\\"}, true, 2},
      {"a local folder that is not one",
       {"get", Server(), "C:\\src\\a.txt", (Local() / "no").string()},
       true,
       1},
      {"logon refused", {"ls", Server(), "C:\\", "--password-file", wrong.string()}, false, 4},
      {"not reachable", {"ls", "127.0.0.1:1", "C:\\"}, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cli(c.arguments, c.withPassword).exitCode, c.exitCode);
  }
}

}  // namespace
}  // namespace qrv
