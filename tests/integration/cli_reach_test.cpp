// quorvane-cli's route and wol commands as a shell script sees them, on an address book of
// 127.x hosts in a temporary folder.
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

// Passes the arguments unchanged, so each call carries its own --data-dir.
CliRun RunCli(const std::vector<std::string>& arguments) {
  return test::RunProgram(QUORVANE_CLI_PATH, arguments);
}

TEST(CliReachTest, RouteShowsACascadeAndTheHopsThatNeedALogon) {
  testing::TempFolder temp;
  const std::string data = (temp.Path() / "data").string();
  // The gateway gets an explicit port, 5651. The target has none, so its line is checked only for
  // the host prefix.
  const CliRun hop = RunCli({"--data-dir", data, "book", "add", "--caption", "Gateway", "--host",
                             "127.0.0.3", "--port", "5651"});
  ASSERT_EQ(hop.exitCode, 0);
  const CliRun target = RunCli({"--data-dir", data, "book", "add", "--caption", "Lab PC", "--host",
                                "127.0.0.5", "--cascade-host", "Gateway"});
  ASSERT_EQ(target.exitCode, 0);

  const CliRun route = RunCli({"--data-dir", data, "route", "Lab PC"});
  ASSERT_EQ(route.exitCode, 0);
  // The route is three lines: a summary naming the first hop, the target's line, and one line for
  // the hop that needs a logon.
  ASSERT_EQ(route.lines.size(), 3u);
  EXPECT_EQ(route.lines[0], "cascade to 127.0.0.3:5651");
  EXPECT_NE(route.lines[1].find("127.0.0.5:"), std::string::npos);
  EXPECT_EQ(route.lines[1].find("needs logon"), std::string::npos);  // the target itself
  // The hop line names the hop entry by the ID that its add printed.
  EXPECT_NE(route.lines[2].find("127.0.0.3:5651 (" + hop.lines[0] + ") needs logon"),
            std::string::npos);

  // An entry without a cascade host gets a one-hop summary beginning with "direct to".
  const CliRun direct = RunCli({"--data-dir", data, "route", "Gateway"});
  ASSERT_EQ(direct.exitCode, 0);
  EXPECT_EQ(direct.lines[0], "direct to 127.0.0.3:5651");
}

TEST(CliReachTest, WolRefusesWithoutAMacAndABadDestination) {
  testing::TempFolder temp;
  const std::string data = (temp.Path() / "data").string();
  ASSERT_EQ(RunCli({"--data-dir", data, "book", "add", "--caption", "Off", "--host", "127.0.0.77"})
                .exitCode,
            0);
  // The entry has no MAC address, so a well-formed destination still fails with 1. A destination
  // that does not parse as host:port is a usage error, 2.
  EXPECT_EQ(RunCli({"--data-dir", data, "wol", "Off", "--to", "127.0.0.1:9"}).exitCode, 1);
  EXPECT_EQ(RunCli({"--data-dir", data, "wol", "Off", "--to", "nowhere"}).exitCode, 2);
}

}  // namespace
}  // namespace qrv
