// quorvane-cli as a program: exit statuses and output of the address-book commands as a
// shell script sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "temp_folder.h"

namespace qrv {
namespace {

struct ProgramRun {
  int exitCode = -1;
  std::vector<std::string> lines;  // standard output
};

ProgramRun RunCli(const std::vector<std::string>& arguments) {
  platform::ChildProcess process;
  process.Start(QUORVANE_CLI_PATH, arguments);
  ProgramRun run;
  while (const auto line = process.ReadLine(std::chrono::seconds(20)))
    run.lines.push_back(*line);
  run.exitCode = process.Wait();
  return run;
}

TEST(CliProcessTest, AScriptAddsListsAndRemovesAnEntry) {
  testing::TempFolder temp;
  const std::string data = (temp.Path() / "data").string();
  const auto passwordFile = temp.Write("pw.txt", "not shown\n");

  const ProgramRun added =
      RunCli({"--data-dir", data, "book", "add", "--caption", "Lab PC", "--host", "127.0.0.5",
              "--password-file", passwordFile.string(), "--save-password"});
  ASSERT_EQ(added.exitCode, 0);
  ASSERT_EQ(added.lines.size(), 1u);
  const std::string id = added.lines[0];

  const ProgramRun listed = RunCli({"--data-dir", data, "--json", "book", "list"});
  EXPECT_EQ(listed.exitCode, 0);
  ASSERT_EQ(listed.lines.size(), 1u);
  EXPECT_NE(listed.lines[0].find("\"internal_id\":\"" + id + "\""), std::string::npos);
  EXPECT_EQ(listed.lines[0].find("not shown"), std::string::npos);

  EXPECT_EQ(RunCli({"--data-dir", data, "book", "show", "nothing"}).exitCode, 1);
  EXPECT_EQ(RunCli({"--data-dir", data, "book", "list", "--json"}).exitCode, 2);
  EXPECT_EQ(RunCli({"--data-dir", data, "book", "remove", id}).exitCode, 0);
  EXPECT_EQ(RunCli({"--data-dir", data, "book", "show", id}).exitCode, 1);
}

}  // namespace
}  // namespace qrv
