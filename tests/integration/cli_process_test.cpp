// quorvane-cli as a program: exit statuses and output of the address-book commands as a
// shell script sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/platform/child_process.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using CliRun = test::CliRun;

// Passes the arguments unchanged, so each call gives --data-dir itself. That shared data folder is
// what carries the entry from one process to the next.
CliRun RunCli(const std::vector<std::string>& arguments) {
  return test::RunProgram(QUORVANE_CLI_PATH, arguments);
}

TEST(CliProcessTest, AScriptAddsListsAndRemovesAnEntry) {
  testing::TempFolder temp;
  const std::string data = (temp.Path() / "data").string();
  // The password file's text is a marker that must never appear in a listing.
  const auto passwordFile = temp.Write("pw.txt", "not shown\n");

  const CliRun added =
      RunCli({"--data-dir", data, "book", "add", "--caption", "Lab PC", "--host", "127.0.0.5",
              "--password-file", passwordFile.string(), "--save-password"});
  ASSERT_EQ(added.exitCode, 0);
  ASSERT_EQ(added.lines.size(), 1u);
  const std::string id = added.lines[0];

  const CliRun listed = RunCli({"--data-dir", data, "--json", "book", "list"});
  EXPECT_EQ(listed.exitCode, 0);
  ASSERT_EQ(listed.lines.size(), 1u);
  EXPECT_NE(listed.lines[0].find("\"internal_id\":\"" + id + "\""), std::string::npos);
  // The JSON list names the entry by its ID but must not contain the saved password.
  EXPECT_EQ(listed.lines[0].find("not shown"), std::string::npos);

  EXPECT_EQ(RunCli({"--data-dir", data, "book", "show", "nothing"}).exitCode, 1);
  // --json after the command word is a usage error (2), while the same flag before "book" worked
  // above.
  EXPECT_EQ(RunCli({"--data-dir", data, "book", "list", "--json"}).exitCode, 2);
  EXPECT_EQ(RunCli({"--data-dir", data, "book", "remove", id}).exitCode, 0);
  // After removal, show answers with 1, the same as for an ID that never existed.
  EXPECT_EQ(RunCli({"--data-dir", data, "book", "show", id}).exitCode, 1);
}

}  // namespace
}  // namespace qrv
