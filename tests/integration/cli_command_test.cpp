// The command-channel commands of quorvane-cli and its upgrade command as a script sees
// them, against quorvane-server processes on loopback: what they print, what the server's
// journal says it was asked, the files an upgrade leaves, and the exit statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_run.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using CliRun = test::CliRun;
using testing::ReadFileBytes;

// Reads with std::getline, which drops each newline. A file that cannot be opened yields an empty
// vector, so a journal the server has not created yet reads as no lines.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The journal once it holds `count` lines. A request the server does not answer (an upgrade's
// start) may end on this side before the server has written its line.
std::vector<std::string> LinesOnceThere(const fs::path& file, std::size_t count) {
  // Polls every 10 ms for at most 30 seconds. On timeout it returns whatever it read last, so the
  // caller's comparison fails and shows the lines that did arrive instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<std::string> lines = Lines(file);
  while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lines = Lines(file);
  }
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each test gets a fresh temporary folder and one server. The server wants the password "secret",
// writes each action it is asked for as a tab-separated line in journal.txt, and keeps upgrade
// files in the upgrade folder. The CLI side reads the same password from a file.
class CliCommandTest : public ::testing::Test {
 protected:
  CliCommandTest() {
    // The upgrade folder is made before the server starts because its path is passed as
    // --upgrade-dir; the upgrade test later reads the installed files from it.
    fs::create_directory(temp_.Path() / "upgrade");
    // server_ is an optional so the process starts here, after temp_ and passwordFile_ exist, and
    // can later be stopped while the object stays.
    server_.emplace(std::vector<std::string>{"--password", "secret", "--journal",
                                             Journal().string(), "--upgrade-dir",
                                             (temp_.Path() / "upgrade").string()});
  }

  CliRun Cli(std::vector<std::string> arguments) const {
    // Every run gets the same --data-dir first and the password file last, so a test's own
    // arguments sit between them; global flags such as --json therefore go first in the test's
    // list.
    arguments.insert(arguments.begin(), {"--data-dir", (temp_.Path() / "data").string()});
    arguments.insert(arguments.end(), {"--password-file", passwordFile_.string()});
    return test::RunProgram(QUORVANE_CLI_PATH, arguments);
  }
  // The host:port string that every command takes as its server argument.
  std::string Server() const { return server_->Host() + ":" + std::to_string(server_->Port()); }
  fs::path Journal() const { return temp_.Path() / "journal.txt"; }

  testing::TempFolder temp_;
  // Initialized from temp_, which works only because temp_ is declared above it; members are built
  // in declaration order.
  const fs::path passwordFile_ = temp_.Write("pw", "secret\n");
  std::optional<test::ServerProcess> server_;
};

// Listing commands leave no journal lines. Only kill, close-window and the service start and stop
// calls are journaled, in order, including the stop of a service that does not exist. The two runs
// rejected with status 2 are not journaled.
TEST_F(CliCommandTest, TaskListsAndTheirActions) {
  const CliRun ps = Cli({"ps", Server()});
  EXPECT_EQ(ps.exitCode, 0) << ps.All();
  ASSERT_FALSE(ps.lines.empty());
  EXPECT_EQ(ps.lines[0], "PID   SESSION  CPU  USER      NAME");
  EXPECT_TRUE(Contains(ps.All(), "3312  1        0    Operator  notepad.exe")) << ps.All();
  EXPECT_TRUE(Contains(ps.All(), "12   Operator  report tool.exe")) << "12.4 rounds to 12";

  // With --json the whole window list is one line, so several windows are checked by substring
  // within that line.
  const CliRun windows = Cli({"--json", "windows", Server()});
  EXPECT_EQ(windows.exitCode, 0) << windows.All();
  ASSERT_EQ(windows.lines.size(), 1u);
  EXPECT_TRUE(Contains(windows.lines[0],
                       "{\"handle\":131290,\"caption\":\"Untitled - Notepad\","
                       "\"foreground\":true}"))
      << windows.lines[0];
  EXPECT_TRUE(Contains(windows.lines[0], "\"caption\":\"Quarterly report; draft\""));

  const CliRun kill = Cli({"kill", Server(), "3312"});
  EXPECT_EQ(kill.exitCode, 0) << kill.All();
  // A fresh ps after the kill no longer lists the process, so the kill changed the server's task
  // list and not just its journal.
  EXPECT_FALSE(Contains(Cli({"ps", Server()}).All(), "notepad.exe"));

  const CliRun close = Cli({"close-window", Server(), "65852"});
  EXPECT_EQ(close.exitCode, 0) << close.All();
  EXPECT_FALSE(Contains(Cli({"windows", Server()}).All(), "Program Manager"));

  const CliRun start = Cli({"service", Server(), "start", "W32Time"});
  EXPECT_EQ(start.exitCode, 0) << start.All();
  EXPECT_TRUE(start.Has("The service \"W32Time\" is running.")) << start.All();
  EXPECT_TRUE(Contains(Cli({"services", Server()}).All(), "W32Time    running  Windows Time"));
  EXPECT_EQ(Cli({"service", Server(), "stop", "W32Time"}).exitCode, 0);
  // An unknown service fails at the server with status 1, yet the request is still journaled,
  // unlike the usage errors below.
  EXPECT_EQ(Cli({"service", Server(), "stop", "NoSuchService"}).exitCode, 1);

  // Status 2 is a usage error: a PID that is not a number and an unknown service verb are refused,
  // and the journal comparison below confirms neither was sent.
  EXPECT_EQ(Cli({"kill", Server(), "abc"}).exitCode, 2);
  EXPECT_EQ(Cli({"service", Server(), "pause", "W32Time"}).exitCode, 2);
  EXPECT_EQ(Lines(Journal()),
            (std::vector<std::string>{"kill\t3312", "close-window\t65852", "service-start\tW32Time",
                                      "service-stop\tW32Time", "service-stop\tNoSuchService"}));
}

// The journal shows how each action is encoded. --hidden becomes hide and its absence show, lock
// and restart become the numbers 3 and 0, and a message text is split at its newline into quoted,
// comma-joined parts.
TEST_F(CliCommandTest, ActionsReachTheServer) {
  EXPECT_EQ(Cli({"exec", Server(), "C:\\Tools\\report tool.exe", "--hidden"}).exitCode, 0);
  EXPECT_EQ(Cli({"exec", Server(), "notepad.exe"}).exitCode, 0);
  EXPECT_EQ(Cli({"shutdown", Server(), "lock"}).exitCode, 0);
  EXPECT_EQ(Cli({"shutdown", Server(), "restart"}).exitCode, 0);
  const CliRun message =
      Cli({"message", Server(), "--text", "Backup at 6, please\nlog off", "--from", "ann (PC1)"});
  EXPECT_EQ(message.exitCode, 0) << message.All();
  // The journal line has each backslash of the program path doubled; the C++ escaping doubles them
  // once more.
  EXPECT_EQ(Lines(Journal()), (std::vector<std::string>{
                                  "run-program\tC:\\\\Tools\\\\report tool.exe\thide\t",
                                  "run-program\tnotepad.exe\tshow\t", "shutdown\t3", "shutdown\t0",
                                  "message\t\"Backup at 6, please\",\"log off\"\tann (PC1)"}));

  // hibernate, a message without --text and a blank program name are refused as usage errors.
  EXPECT_EQ(Cli({"shutdown", Server(), "hibernate"}).exitCode, 2);
  EXPECT_EQ(Cli({"message", Server()}).exitCode, 2) << "--text is needed";
  EXPECT_EQ(Cli({"exec", Server(), "  "}).exitCode, 2);
}

// An empty clipboard makes get fail with 1, and text comes back byte for byte. A bitmap can be
// read back only with --out, and a file that merely starts with BM is refused by set with 1.
TEST_F(CliCommandTest, ClipboardBothWays) {
  EXPECT_EQ(Cli({"clipboard", Server(), "get"}).exitCode, 1) << "nothing on it yet";
  EXPECT_EQ(Cli({"clipboard", Server(), "set", "--text", "caf\xC3\xA9 au lait"}).exitCode, 0);
  const CliRun text = Cli({"clipboard", Server(), "get"});
  EXPECT_EQ(text.exitCode, 0) << text.All();
  EXPECT_EQ(text.lines, (std::vector<std::string>{"caf\xC3\xA9 au lait"}));

  const fs::path picture = temp_.Path() / "thumb.bmp";
  // The thumbnail command supplies a real bitmap file to put on the clipboard.
  ASSERT_EQ(Cli({"thumbnail", Server(), "--size", "40", "--out", picture.string()}).exitCode, 0);
  EXPECT_EQ(Cli({"clipboard", Server(), "set", "--bitmap", picture.string()}).exitCode, 0);
  EXPECT_EQ(Cli({"clipboard", Server(), "get"}).exitCode, 1) << "a picture needs --out";
  const fs::path back = temp_.Path() / "back.bmp";
  const CliRun get = Cli({"--json", "clipboard", Server(), "get", "--out", back.string()});
  EXPECT_EQ(get.exitCode, 0) << get.All();
  EXPECT_TRUE(Contains(get.All(), "\"kind\":\"bitmap\"")) << get.All();
  // The whole files are compared, so the bitmap comes back from the server unchanged.
  EXPECT_EQ(ReadFileBytes(back), ReadFileBytes(picture));

  const fs::path notBitmap = temp_.Write("not.bmp", "BM but not really");
  EXPECT_EQ(Cli({"clipboard", Server(), "set", "--bitmap", notBitmap.string()}).exitCode, 1);
  EXPECT_EQ(Cli({"clipboard", Server(), "set"}).exitCode, 2);
}

// The monitor table is compared line for line. The doubled backslashes in the device names are
// only C++ escaping.
TEST_F(CliCommandTest, MonitorsThumbnailAndKeepAlive) {
  const CliRun monitors = Cli({"monitors", Server()});
  EXPECT_EQ(monitors.exitCode, 0) << monitors.All();
  EXPECT_EQ(monitors.lines,
            (std::vector<std::string>{"INDEX  AREA              MONITOR",
                                      "0      0,0 1920x1080     \\\\.\\DISPLAY1 (primary)",
                                      "1      1920,0 1280x1024  \\\\.\\DISPLAY2"}));

  const fs::path picture = temp_.Path() / "t.bmp";
  const CliRun thumbnail = Cli({"thumbnail", Server(), "--size", "120", "--out", picture.string()});
  EXPECT_EQ(thumbnail.exitCode, 0) << thumbnail.All();
  // The message reports the size the server drew: 120x90 for --size 120.
  EXPECT_TRUE(thumbnail.Has("A 120x90 picture was saved to \"" + picture.string() + "\"."))
      << thumbnail.All();
  // Only the first two bytes are checked, the BM that opens a bitmap file.
  EXPECT_EQ(ReadFileBytes(picture).substr(0, 2), "BM");
  // Size 0 is refused as usage with status 2, while 4 passes the argument check and fails at the
  // server with status 1, so the lower bounds are enforced on different sides.
  EXPECT_EQ(Cli({"thumbnail", Server(), "--size", "0", "--out", picture.string()}).exitCode, 2);
  EXPECT_EQ(Cli({"thumbnail", Server(), "--size", "4", "--out", picture.string()}).exitCode, 1)
      << "the server draws no picture that small";

  const CliRun alive = Cli({"keepalive", Server()});
  EXPECT_EQ(alive.exitCode, 0) << alive.All();
  EXPECT_TRUE(alive.Has("The server answered the keep-alive."));
}

// install gives one upgrade line, then one upgrade-file line per file with its byte count: 300000,
// and 9 for "[server]\n" (8 characters plus the newline). stop and start then add their own
// upgrade lines.
TEST_F(CliCommandTest, UpgradeStoresTheFilesAndStopsAndStarts) {
  const fs::path exe = temp_.Write("new/qrvserver.exe", std::string(300'000, 'x'));
  const fs::path ini = temp_.Write("new/qrvserver.ini", "[server]\n");
  const CliRun install = Cli({"upgrade", Server(), "install", exe.string(), ini.string()});
  EXPECT_EQ(install.exitCode, 0) << install.All();
  EXPECT_TRUE(install.Has("2 files were sent for the install.")) << install.All();
  EXPECT_EQ(ReadFileBytes(temp_.Path() / "upgrade/qrvserver.exe"), ReadFileBytes(exe));
  EXPECT_EQ(ReadFileBytes(temp_.Path() / "upgrade/qrvserver.ini"), "[server]\n");

  EXPECT_EQ(Cli({"upgrade", Server(), "stop"}).exitCode, 0);
  EXPECT_EQ(Cli({"upgrade", Server(), "start"}).exitCode, 0);
  // Polled, because start may return before the server has written its line.
  EXPECT_EQ(
      LinesOnceThere(Journal(), 5),
      (std::vector<std::string>{"upgrade\t0", "upgrade-file\tqrvserver.exe\t300000",
                                "upgrade-file\tqrvserver.ini\t9", "upgrade\t3", "upgrade\t2"}));

  // install needs at least one file and stop takes none, so both are usage errors; a local file
  // that is not there fails with 1.
  EXPECT_EQ(Cli({"upgrade", Server(), "install"}).exitCode, 2) << "no files";
  EXPECT_EQ(Cli({"upgrade", Server(), "stop", exe.string()}).exitCode, 2);
  EXPECT_EQ(Cli({"upgrade", Server(), "install", (temp_.Path() / "missing").string()}).exitCode, 1);

  // This server has no --upgrade-dir. Its password matches the fixture's file, so stop ends with
  // 1, not the logon status 4.
  test::ServerProcess refusing({"--password", "secret"});
  const CliRun refused =
      Cli({"upgrade", refusing.Host() + ":" + std::to_string(refusing.Port()), "stop"});
  EXPECT_EQ(refused.exitCode, 1) << refused.All();
}

// Status 3 means the server could not be reached; status 4 means logon was refused, because the
// second server wants a password other than the one in the fixture's file.
TEST_F(CliCommandTest, ExitStatusesWhenTheServerIsNotThere) {
  // The address is taken before Stop, so the command is aimed at the address the stopped server
  // used.
  const std::string gone = Server();
  server_->Stop();
  EXPECT_EQ(Cli({"keepalive", gone}).exitCode, 3);
  test::ServerProcess other({"--password", "another"});
  EXPECT_EQ(Cli({"ps", other.Host() + ":" + std::to_string(other.Port())}).exitCode, 4);
}

// T on 127.0.0.2 behind H1 (127.0.0.3) behind H2 (127.0.0.2): the commands travel the
// cascade and reach T alone.
TEST(CliCommandCascadeTest, CommandsTravelATwoHopCascade) {
  // This test runs the CLI without the fixture. Each server has its own password, saved in the
  // address book by book add instead of being passed on every run.
  testing::TempFolder temp;
  const std::string data = (temp.Path() / "data").string();
  const auto cli = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--data-dir", data});
    return test::RunProgram(QUORVANE_CLI_PATH, arguments);
  };
  const fs::path targetJournal = temp.Path() / "t.txt";
  // Both hops share one journal file, so a single emptiness check shows that neither hop acted on
  // a command itself.
  const fs::path hopJournal = temp.Path() / "h.txt";
  test::ServerProcess target(
      {"--listen", "127.0.0.2:0", "--password", "pw-t", "--journal", targetJournal.string()});
  test::ServerProcess hop1(
      {"--listen", "127.0.0.3:0", "--password", "pw-h1", "--journal", hopJournal.string()});
  test::ServerProcess hop2(
      {"--listen", "127.0.0.2:0", "--password", "pw-h2", "--journal", hopJournal.string()});
  // Adds an address book entry under the caption. --save-password keeps the password, so later
  // commands name only the caption; --cascade-host names the entry the connection goes through.
  const auto add = [&](const std::string& caption, const test::ServerProcess& server,
                       const std::string& password, const std::string& cascadeHost) {
    std::vector<std::string> arguments = {"book",
                                          "add",
                                          "--caption",
                                          caption,
                                          "--host",
                                          server.Host(),
                                          "--port",
                                          std::to_string(server.Port()),
                                          "--password-file",
                                          temp.Write("pw-" + caption, password + "\n").string(),
                                          "--save-password"};
    if (!cascadeHost.empty()) arguments.insert(arguments.end(), {"--cascade-host", cascadeHost});
    EXPECT_EQ(cli(arguments).exitCode, 0);
  };
  // Entries are added in chain order, each naming an entry already in the book.
  add("H2", hop2, "pw-h2", "");
  add("H1", hop1, "pw-h1", "H2");
  add("T", target, "pw-t", "H1");

  const CliRun ps = cli({"ps", "T"});
  EXPECT_EQ(ps.exitCode, 0) << ps.All();
  EXPECT_TRUE(Contains(ps.All(), "explorer.exe")) << ps.All();
  const CliRun exec = cli({"exec", "T", "calc.exe"});
  EXPECT_EQ(exec.exitCode, 0) << exec.All();
  // Only the target journals the exec. The hops' journal stays empty, so they passed the command
  // on without acting on it.
  EXPECT_EQ(Lines(targetJournal), (std::vector<std::string>{"run-program\tcalc.exe\tshow\t"}));
  EXPECT_TRUE(Lines(hopJournal).empty());
}

}  // namespace
}  // namespace qrv
