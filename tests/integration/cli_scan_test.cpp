// quorvane-cli scan with real ICMP echoes, against a server peer listening on two 127.x
// addresses of one port; names come from a hosts file of the test's own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/platform/icmp_echo.h"
#include "support/cli_run.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using CliRun = test::CliRun;

CliRun RunCli(const std::vector<std::string>& arguments) {
  return test::RunProgram(QUORVANE_CLI_PATH, arguments);
}

class CliScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = (temp_.Path() / "data").string();
    hosts_ = (temp_.Path() / "hosts").string();
    std::ofstream(hosts_) << "127.0.0.3 alpha\n127.0.0.9 beta.lab\n127.0.0.14 elsewhere\n"
                             "127.0.0.44 beta.lab-other\n";
  }

  testing::TempFolder temp_;
  std::string data_;
  std::string hosts_;
};

TEST_F(CliScanTest, ListsEveryAnsweringAddressInOrderAndAddsTheFoundOnes) {
  if (!platform::CanSendIcmpEcho()) {
    // Where neither ICMP socket opens, the scan says so and ends with 1.
    const CliRun run = RunCli({"--data-dir", data_, "scan", "127.0.0.1", "127.0.0.2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.lines.empty());
    GTEST_SKIP() << "no ICMP socket opens here (net.ipv4.ping_group_range excludes this "
                    "group and there is no CAP_NET_RAW)";
  }
  test::ServerProcess server({"--listen", "127.0.0.3:0", "--listen", "127.0.0.9:0"});
  const std::string port = std::to_string(server.Port());

  const CliRun run = RunCli({"--data-dir", data_, "scan", "127.0.0.1", "127.0.0.20", "--port", port,
                             "--hosts", hosts_, "--threads", "6"});
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.lines.size(), 20u);  // on loopback every address answers the ping
  for (int i = 1; i <= 20; ++i) {
    const std::string address = "127.0.0." + std::to_string(i);
    std::string expected = address + "\t" + address + "\tnot found";
    if (i == 3) expected = address + "\talpha\tfound";
    if (i == 9) expected = address + "\tbeta.lab\tfound";
    if (i == 14) expected = address + "\telsewhere\tnot found";
    EXPECT_EQ(run.lines[static_cast<std::size_t>(i - 1)], expected);
  }

  const CliRun json = RunCli({"--data-dir", data_, "--json", "scan", "127.0.0.8", "127.0.0.9",
                              "--port", port, "--hosts", hosts_, "--add"});
  ASSERT_EQ(json.exitCode, 0);
  ASSERT_EQ(json.lines.size(), 1u);
  EXPECT_EQ(json.lines[0],
            "[{\"address\":\"127.0.0.8\",\"name\":\"127.0.0.8\",\"found\":false},"
            "{\"address\":\"127.0.0.9\",\"name\":\"beta.lab\",\"found\":true}]");
  const CliRun list = RunCli({"--data-dir", data_, "book", "list"});
  ASSERT_EQ(list.lines.size(), 2u);
  // The name leads back to the address: it is the entry's caption and host, on the port found.
  const std::string entry = list.lines[1];
  const std::size_t caption = entry.find(" beta.lab ");
  ASSERT_NE(caption, std::string::npos) << entry;
  EXPECT_NE(entry.find(" beta.lab ", caption + 1), std::string::npos) << entry;
  EXPECT_NE(entry.find(" " + port), std::string::npos) << entry;
}

TEST_F(CliScanTest, BadAddressesAndEmptyRangesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"scan", "127.0.0.1", "nowhere"},
      {"scan", "127.0.0", "127.0.0.5"},
      {"scan", "127.0.0.9", "127.0.0.1"},  // inverted: no address
      {"scan", "127.0.0.1", "127.1.0.1"},  // second octets differ
      {"scan", "127.0.0.1", "127.0.0.2", "--threads", "0"},
      {"scan", "127.0.0.1", "127.0.0.2", "--threads", "257"},
      {"scan", "127.0.0.1", "127.0.0.2", "--port", "70000"},
      {"scan", "127.0.0.1"},
  };
  for (std::vector<std::string> arguments : cases) {
    arguments.insert(arguments.begin(), {"--data-dir", data_});
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments[3] << " " << (arguments.size() > 4 ? arguments[4] : "");
    EXPECT_TRUE(run.lines.empty());
  }
}

}  // namespace
}  // namespace qrv
