// Windows-account (NTLM) logons of quorvane-cli against quorvane-server processes that ask
// for method 2, with real NTLM messages on both sides. The accounts live in user files the
// test writes; each program gets its file through its own command line or environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/addressbook/options_store.h"
#include "core/platform/ntlm_security.h"
#include "support/cli_run.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using CliRun = test::CliRun;
using Environment = platform::ChildProcess::EnvironmentChanges;

class CliWindowsLogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::NtlmAvailable())
        << "GSS-API has no NTLMSSP mechanism: install gss-ntlmssp (scripts/install-deps.sh)";
  }

  // A server peer that asks for a Windows account and knows OFFICE\alice.
  test::ServerProcess AccountServer(const std::string& level = "3") const {
    return test::ServerProcess({"--logon-method", "2", "--ntlm-user-file", ServerUsers(),
                                "--security-level", level, "--version", "4200"});
  }
  std::string ServerUsers() const {
    return temp_.Write("server-users", "OFFICE:alice:right secret\n").string();
  }
  std::string PasswordFile(const std::string& password) const {
    return temp_.Write("pw-" + std::to_string(std::hash<std::string>()(password)), password + "\n")
        .string();
  }
  // The console's own credential store, as the current user's.
  Environment ConsoleUsers(const std::string& line) const {
    return {{"NTLM_USER_FILE", temp_.Write("console-users", line + "\n").string()}};
  }
  // A console whose user has no credential store at all.
  Environment NoConsoleUsers() const {
    return {{"NTLM_USER_FILE", (temp_.Path() / "no-such-file").string()}};
  }
  std::vector<std::string> Account(const std::string& user, const std::string& password) const {
    return {"--user", user, "--domain", "OFFICE", "--password-file", PasswordFile(password)};
  }
  CliRun Cli(std::vector<std::string> arguments, const Environment& environment) const {
    arguments.insert(arguments.begin(), {"--data-dir", Data()});
    return test::RunProgram(QUORVANE_CLI_PATH, arguments, environment);
  }
  std::string Data() const { return (temp_.Path() / "data").string(); }
  static std::string Address(const test::ServerProcess& server) {
    return server.Host() + ":" + std::to_string(server.Port());
  }
  static std::vector<std::string> Join(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  testing::TempFolder temp_;
};

TEST_F(CliWindowsLogonTest, TheRightAccountLogsOnAtEachSecurityLevel) {
  const struct {
    const char* level;
    const char* cipher;
  } levels[] = {
      {"1", "cipher: RC4-40 (weak)"}, {"2", "cipher: RC4-40 (weak)"}, {"3", "cipher: AES-256"}};
  for (const auto& l : levels) {
    SCOPED_TRACE(std::string("level ") + l.level);
    const test::ServerProcess server = AccountServer(l.level);
    // The account named on the command line; the console's own store would not do.
    const CliRun named =
        Cli(Join({"logon", Address(server)}, Account("alice", "right secret")), NoConsoleUsers());
    EXPECT_EQ(named.exitCode, 0) << named.All();
    EXPECT_TRUE(named.Has("server version: 4200")) << named.All();
    EXPECT_TRUE(named.Has(l.cipher)) << named.All();
    // The current user's account from the console's store.
    const CliRun current =
        Cli({"logon", Address(server)}, ConsoleUsers("OFFICE:alice:right secret"));
    EXPECT_EQ(current.exitCode, 0) << current.All();
    EXPECT_TRUE(current.Has(l.cipher)) << current.All();
  }
}

// Exit status 4 with the reason in the JSON error. Without a credential store the console
// ends the session as soon as the server names the method: the reason is its own, not a
// read that timed out waiting for a server which waits for the console's token.
TEST_F(CliWindowsLogonTest, RefusedOrMissingAccountsNeedAnAccount) {
  const test::ServerProcess server = AccountServer();
  const struct {
    const char* name;
    std::vector<std::string> account;
    Environment environment;
    const char* reason;
  } cases[] = {
      {"wrong password", Account("alice", "wrong secret"), NoConsoleUsers(),
       "needs a Windows account (the server refused the Windows account)"},
      {"unknown user", Account("bob", "right secret"), NoConsoleUsers(),
       "needs a Windows account (the server refused the Windows account)"},
      {"current user with a stale password",
       {},
       ConsoleUsers("OFFICE:alice:old secret"),
       "needs a Windows account (the server refused the Windows account)"},
      {"no credential store",
       {},
       NoConsoleUsers(),
       "needs a Windows account (no Windows account for this user: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = Cli(Join({"--json", "logon", Address(server)}, c.account), c.environment);
    EXPECT_EQ(run.exitCode, 4) << run.All();
    ASSERT_EQ(run.lines.size(), 1u) << run.All();
    EXPECT_NE(run.lines[0].find(c.reason), std::string::npos) << run.lines[0];
  }
  // The server was left waiting for nothing: it still serves the right account at once.
  EXPECT_EQ(
      Cli(Join({"logon", Address(server)}, Account("alice", "right secret")), NoConsoleUsers())
          .exitCode,
      0);
}

// A logon with a named account keeps the names in the entry's lists and in the options that
// remember them; a server that asks for the password gets the password as before.
TEST_F(CliWindowsLogonTest, TheNamesUsedAreRemembered) {
  const test::ServerProcess server = AccountServer();
  const CliRun added = Cli({"book", "add", "--caption", "office", "--host", server.Host(), "--port",
                            std::to_string(server.Port())},
                           {});
  ASSERT_EQ(added.exitCode, 0) << added.All();
  for (int round = 0; round < 2; ++round) {  // the second adds nothing twice
    const CliRun run = Cli(Join({"logon", "office"}, Account("alice", "right secret")), {});
    EXPECT_EQ(run.exitCode, 0) << run.All();
  }
  const CliRun shown = Cli({"--json", "book", "show", "office"}, {});
  ASSERT_EQ(shown.lines.size(), 1u) << shown.All();
  EXPECT_NE(shown.lines[0].find("\"login_list\":\"alice\""), std::string::npos) << shown.All();
  EXPECT_NE(shown.lines[0].find("\"domain_list\":\"OFFICE\""), std::string::npos) << shown.All();
  const OptionsStore options(Data());
  EXPECT_EQ(options.ReadText(kOptRemoteUserList), "alice");
  EXPECT_EQ(options.ReadText(kOptRemoteDomainList), "OFFICE");

  const test::ServerProcess passwordServer({"--password", "pw"});
  const CliRun password =
      Cli(Join({"logon", Address(passwordServer), "--password", "pw"}, {"--user", "alice"}), {});
  EXPECT_EQ(password.exitCode, 0) << password.All();
}

}  // namespace
}  // namespace qrv
