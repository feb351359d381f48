// quorvane-cli's route and wol commands as a shell script sees them, on an address book of
// 127.x hosts in a temporary folder.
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

TEST(CliReachTest, RouteShowsACascadeAndTheHopsThatNeedALogon) {
  testing::TempFolder temp;
  const std::string data = (temp.Path() / "data").string();
  const ProgramRun hop = RunCli({"--data-dir", data, "book", "add", "--caption", "Gateway",
                                 "--host", "127.0.0.3", "--port", "5651"});
  ASSERT_EQ(hop.exitCode, 0);
  const ProgramRun target = RunCli({"--data-dir", data, "book", "add", "--caption", "Lab PC",
                                    "--host", "127.0.0.5", "--cascade-host", "Gateway"});
  ASSERT_EQ(target.exitCode, 0);

  const ProgramRun route = RunCli({"--data-dir", data, "route", "Lab PC"});
  ASSERT_EQ(route.exitCode, 0);
  ASSERT_EQ(route.lines.size(), 3u);
  EXPECT_EQ(route.lines[0], "cascade to 127.0.0.3:5651");
  EXPECT_NE(route.lines[1].find("127.0.0.5:"), std::string::npos);
  EXPECT_EQ(route.lines[1].find("needs logon"), std::string::npos);  // the target itself
  EXPECT_NE(route.lines[2].find("127.0.0.3:5651 (" + hop.lines[0] + ") needs logon"),
            std::string::npos);

  const ProgramRun direct = RunCli({"--data-dir", data, "route", "Gateway"});
  ASSERT_EQ(direct.exitCode, 0);
  EXPECT_EQ(direct.lines[0], "direct to 127.0.0.3:5651");
}

TEST(CliReachTest, WolRefusesWithoutAMacAndABadDestination) {
  testing::TempFolder temp;
  const std::string data = (temp.Path() / "data").string();
  ASSERT_EQ(RunCli({"--data-dir", data, "book", "add", "--caption", "Off", "--host", "127.0.0.77"})
                .exitCode,
            0);
  EXPECT_EQ(RunCli({"--data-dir", data, "wol", "Off", "--to", "127.0.0.1:9"}).exitCode, 1);
  EXPECT_EQ(RunCli({"--data-dir", data, "wol", "Off", "--to", "nowhere"}).exitCode, 2);
}

}  // namespace
}  // namespace qrv
