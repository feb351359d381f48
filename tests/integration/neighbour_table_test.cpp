// The MAC look-up against a real neighbour table: two network namespaces made by the test,
// joined by a veth pair, so nothing leaves this machine. Needs root and iproute2; skipped
// with the reason otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>

#include "core/platform/child_process.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;

// Runs a program and returns its first output line and exit code.
std::pair<std::string, int> RunCommand(const std::vector<std::string>& command) {
  platform::ChildProcess process;
  process.Start(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
  const std::string line = process.ReadLine(30s).value_or("");
  return {line, process.Wait()};
}

class NetworkNamespaces {
 public:
  NetworkNamespaces() : a_("qrvtest-a-" + Suffix()), b_("qrvtest-b-" + Suffix()) {}
  ~NetworkNamespaces() {
    RunCommand({kIp, "netns", "delete", a_});  // deleting a namespace deletes its veth end too
    RunCommand({kIp, "netns", "delete", b_});
  }

  // Creates both namespaces and the link between them; false when the system refuses.
  bool Create() {
    const std::vector<std::vector<std::string>> steps = {
        {kIp, "netns", "add", a_},
        {kIp, "netns", "add", b_},
        {kIp, "link", "add", "qrv-veth-a", "netns", a_, "type", "veth", "peer", "name",
         "qrv-veth-b", "netns", b_},
        {kIp, "-n", a_, "addr", "add", "10.254.77.1/24", "dev", "qrv-veth-a"},
        {kIp, "-n", b_, "addr", "add", "10.254.77.2/24", "dev", "qrv-veth-b"},
        {kIp, "-n", a_, "link", "set", "qrv-veth-a", "up"},
        {kIp, "-n", b_, "link", "set", "qrv-veth-b", "up"},
        {kIp, "-n", a_, "link", "set", "lo", "up"},
        {kIp, "-n", b_, "link", "set", "lo", "up"},
    };
    for (const auto& step : steps) {
      if (RunCommand(step).second != 0) return false;
    }
    return true;
  }

  const std::string& A() const { return a_; }
  const std::string& B() const { return b_; }

  static constexpr const char* kIp = "/usr/sbin/ip";

 private:
  // Unique per run, so a namespace left behind by a killed run never gets in the way.
  static std::string Suffix() {
    static const std::string suffix = std::to_string(std::random_device{}() % 1000000);
    return suffix;
  }
  std::string a_;
  std::string b_;
};

TEST(NeighbourTableTest, FindsTheMacOfAHostInATestNamespace) {
  if (RunCommand({"/usr/bin/id", "-u"}).first != "0")
    GTEST_SKIP() << "needs root to make network namespaces";
  if (RunCommand({NetworkNamespaces::kIp, "-V"}).second != 0) GTEST_SKIP() << "needs iproute2 (ip)";
  NetworkNamespaces namespaces;
  if (!namespaces.Create()) GTEST_SKIP() << "this machine does not allow test network namespaces";

  std::string mac = RunCommand({NetworkNamespaces::kIp, "netns", "exec", namespaces.B(), "cat",
                                "/sys/class/net/qrv-veth-b/address"})
                        .first;
  mac.erase(std::remove(mac.begin(), mac.end(), ':'), mac.end());
  std::transform(mac.begin(), mac.end(), mac.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  ASSERT_EQ(mac.size(), 12u);

  const auto [answer, code] = RunCommand({NetworkNamespaces::kIp, "netns", "exec", namespaces.A(),
                                          NEIGHBOUR_PROBE_PATH, "10.254.77.2"});
  ASSERT_EQ(code, 0);
  EXPECT_EQ(answer, "pinged " + mac);
}

}  // namespace
}  // namespace qrv
