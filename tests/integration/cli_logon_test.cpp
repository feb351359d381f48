// "status" and "logon" of quorvane-cli as a script sees them, against quorvane-server
// processes on loopback: what they print, and the exit statuses 0, 1, 3 and 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/addressbook/options_store.h"
#include "core/platform/child_process.h"
#include "core/platform/tcp_socket.h"
#include "support/cli_run.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using CliRun = test::CliRun;

class CliLogonTest : public ::testing::Test {
 protected:
  // Takes the arguments by value so it can put "--data-dir <folder>" in front without touching the
  // caller's vector. The global option therefore always precedes the command word: {"logon",
  // "host:port"} becomes {"--data-dir", ".../data", "logon", "host:port"}.
  CliRun Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--data-dir", Data()});
    return test::RunProgram(QUORVANE_CLI_PATH, arguments);
  }
  // Only builds the path. Every Cli call and the OptionsStore in TheOptionRefusesWeakEncryption
  // use this same path, and that shared path is how an option written directly reaches the next
  // CLI run.
  std::string Data() const { return (temp_.Path() / "data").string(); }
  // Gives the "host:port" form that logon and status take for a direct address, as opposed to an
  // address-book caption or ID.
  static std::string Address(const test::ServerProcess& server) {
    return server.Host() + ":" + std::to_string(server.Port());
  }
  // Writes the password plus a newline to a file named after it, so "pw" goes to "pw-pw". Calls
  // with the same password use the same file name.
  std::string PasswordFile(const std::string& password) const {
    return temp_.Write("pw-" + password, password + "\n").string();
  }
  // Adds an entry with a saved password; returns its internal ID.
  std::string Add(const std::string& caption, const test::ServerProcess& server,
                  const std::string& password, const std::string& cascadeHost = {}) {
    // Host and port go in separately here, unlike the joined form from Address. With
    // --save-password the entry keeps the password, so a later logon by caption or ID needs no
    // password file.
    std::vector<std::string> arguments = {"book",
                                          "add",
                                          "--caption",
                                          caption,
                                          "--host",
                                          server.Host(),
                                          "--port",
                                          std::to_string(server.Port()),
                                          "--password-file",
                                          PasswordFile(password),
                                          "--save-password"};
    // An empty cascadeHost gives a direct entry. Otherwise the entry named by caption, such as
    // "H2", is the hop in front of this one.
    if (!cascadeHost.empty()) arguments.insert(arguments.end(), {"--cascade-host", cascadeHost});
    const CliRun added = Cli(arguments);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A failed add is recorded, and the test goes on with whatever ID comes back.
    EXPECT_EQ(added.exitCode, 0);
    // The add prints the new entry's ID as its first line. When there is no output, the empty
    // string is returned.
    return added.lines.empty() ? std::string() : added.lines[0];
  }

  testing::TempFolder temp_;
};

// The server's --security-level decides which cipher the logon reports: level 1 must print RC4-40
// marked weak, and level 3 must print AES-256. The "--version 4200" given to the server must come
// back as the server version.
TEST_F(CliLogonTest, LogonPrintsTheVersionsAndTheCipher) {
  const struct {
    const char* level;
    const char* cipher;
  } cases[] = {{"1", "cipher: RC4-40 (weak)"}, {"3", "cipher: AES-256"}};
  // Each case starts its own server, and that server is destroyed at the end of the iteration, so
  // the two levels never share a process.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("level ") + c.level);
    test::ServerProcess server(
        {"--password", "pw", "--security-level", c.level, "--version", "4200"});
    const CliRun run = Cli({"logon", Address(server), "--password-file", PasswordFile("pw")});
    EXPECT_EQ(run.exitCode, 0) << run.All();
    EXPECT_TRUE(run.Has("server version: 4200")) << run.All();
    EXPECT_TRUE(run.Has("protocol version: 1")) << run.All();
    EXPECT_TRUE(run.Has(c.cipher)) << run.All();
  }
}

TEST_F(CliLogonTest, ExitStatusesOfLogonsThatFail) {
  test::ServerProcess server({"--password", "right"});
  test::ServerProcess weak({"--password", "right", "--security-level", "2"});
  std::uint16_t closedPort = 0;
  {
    // Binds on port 0 to learn a free loopback port. The listener closes at the end of the block,
    // which leaves a port with nothing listening, so connecting to it is refused.
    platform::TcpListener listener;
    listener.Listen("127.0.0.1", 0);
    closedPort = listener.Port();
  }
  const std::string closed = "127.0.0.1:" + std::to_string(closedPort);
  // A refused password gives 4, and no answering server gives 3 for status as well as logon. The
  // client refusing the level-2 server's cipher because of --refuse-weak-encryption gives 1.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {"wrong password", {"logon", Address(server), "--password", "wrong"}, 4},
      {"unreachable", {"logon", closed, "--password", "right"}, 3},
      {"status of an unreachable server", {"status", closed}, 3},
      {"weak encryption refused",
       {"logon", Address(weak), "--password", "right", "--refuse-weak-encryption"},
       1},
  };
  // All cases share the two servers and the closed port; only the arguments differ.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.All();
  }
}

TEST_F(CliLogonTest, TheOptionRefusesWeakEncryption) {
  test::ServerProcess weak({"--password", "pw", "--security-level", "1"});
  // The entry is added with its password saved, so "logon <id>" needs no password file. The first
  // logon proves the level-1 server is accepted before the option is set.
  const std::string entry = Add("old server", weak, "pw");
  EXPECT_EQ(Cli({"logon", entry}).exitCode, 0);
  // Writes into the same data folder the CLI reads. The only difference between the two logons is
  // this stored option, which turns the exit status from 0 into 1.
  OptionsStore options(Data());
  ASSERT_TRUE(options.WriteOption(kOptRefuseWeakEncryption, OptionValue(true)));
  EXPECT_EQ(Cli({"logon", entry}).exitCode, 1);
}

TEST_F(CliLogonTest, StatusReportsWithoutLoggingOn) {
  test::ServerProcess server({"--password", "pw", "--version", "4150"});
  // No password is given: status reports reachability and the server version while "logged on"
  // stays "no".
  const CliRun text = Cli({"status", Address(server)});
  EXPECT_EQ(text.exitCode, 0) << text.All();
  EXPECT_TRUE(text.Has("reachable: yes")) << text.All();
  EXPECT_TRUE(text.Has("logged on: no")) << text.All();
  EXPECT_TRUE(text.Has("server version: 4150")) << text.All();

  // --json goes before the command word, as --data-dir does. The whole answer must be one line,
  // and it is checked by substrings so key order and any other fields do not matter.
  const CliRun json = Cli({"--json", "status", Address(server)});
  ASSERT_EQ(json.lines.size(), 1u) << json.All();
  for (const char* part : {"\"reachable\":true", "\"logged_on\":false", "\"server_version\":4150",
                           "\"protocol_version\":1"}) {
    EXPECT_NE(json.lines[0].find(part), std::string::npos) << part << " in " << json.lines[0];
  }
}

// T on 127.0.0.2 behind H1 (127.0.0.3) behind H2 (127.0.0.2): the hops log on with their
// saved passwords first, and a hop whose password is wrong ends the logon with status 4.
TEST_F(CliLogonTest, LogonThroughATwoHopCascade) {
  test::ServerProcess target(
      {"--listen", "127.0.0.2:0", "--password", "pw-t", "--version", "4200"});
  test::ServerProcess hop1({"--listen", "127.0.0.3:0", "--password", "pw-h1"});
  test::ServerProcess hop2({"--listen", "127.0.0.2:0", "--password", "pw-h2"});
  // The entries are added in the order the chain is named: H2, then H1 pointing at H2, then T
  // pointing at H1.
  Add("H2", hop2, "pw-h2");
  Add("H1", hop1, "pw-h1", "H2");
  // T's saved password "unused" is not the target's "pw-t", so a successful logon shows that the
  // --password-file given at logon takes its place.
  Add("T", target, "unused", "H1");

  const CliRun run = Cli({"logon", "T", "--password-file", PasswordFile("pw-t")});
  EXPECT_EQ(run.exitCode, 0) << run.All();
  // The hops log on from H2, the one reached directly, inward to H1, and only then does the
  // target's own report follow.
  EXPECT_EQ(run.lines, (std::vector<std::string>{"hop \"H2\": logged on", "hop \"H1\": logged on",
                                                 "logged on: T", "server version: 4200",
                                                 "protocol version: 1", "cipher: AES-256"}));

  // A second chain reuses the same hop1 server through a new entry with a wrong saved password. T2
  // holds the right target password, so the 4 can come only from the hop.
  Add("H1 wrong", hop1, "not-pw-h1", "H2");
  Add("T2", target, "pw-t", "H1 wrong");
  const CliRun refused = Cli({"logon", "T2"});
  EXPECT_EQ(refused.exitCode, 4) << refused.All();
}

// A status check logs on to nothing, not even to a hop with a saved password: the hop holds
// no key in a new process, so the route to the target fails; "logon" still logs the hop on.
TEST_F(CliLogonTest, StatusThroughACascadeLogsOnToNoHop) {
  test::ServerProcess target({"--listen", "127.0.0.2:0", "--password", "pw-t"});
  test::ServerProcess hop({"--listen", "127.0.0.3:0", "--password", "pw-h"});
  Add("H", hop, "pw-h");
  Add("T", target, "pw-t", "H");

  // Unlike the direct unreachable case, which gave 3, a route that fails at a hop gives 1. The
  // JSON still carries "reachable":false and an outcome text.
  const CliRun status = Cli({"--json", "status", "T"});
  EXPECT_EQ(status.exitCode, 1) << status.All();
  ASSERT_FALSE(status.lines.empty());
  EXPECT_NE(status.lines[0].find("\"reachable\":false"), std::string::npos) << status.All();
  EXPECT_NE(status.lines[0].find("\"outcome\":\"no route to the server\""), std::string::npos)
      << status.All();

  // The same entry with logon succeeds, because logon logs the hop on with its saved password
  // first.
  const CliRun logon = Cli({"logon", "T"});
  EXPECT_EQ(logon.exitCode, 0) << logon.All();
  EXPECT_TRUE(logon.Has("hop \"H\": logged on")) << logon.All();
}

}  // namespace
}  // namespace qrv
