// One ICMP socket shared by many threads: each echo gets its own reply. Loopback only.
#include "core/platform/icmp_echo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/platform/cancellation.h"

namespace qrv::platform {
namespace {

using namespace std::chrono_literals;

TEST(IcmpEchoSocketTest, ManyThreadsShareOneSocketAndEachGetsItsReply) {
  IcmpEchoSocket icmp;
  if (icmp.Opened() == IcmpEchoSocket::Kind::kNone)
    GTEST_SKIP() << "no ICMP socket opens here (net.ipv4.ping_group_range, CAP_NET_RAW)";
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i)
        if (icmp.Echo("127.0.3." + std::to_string(t * 10 + i % 10 + 1), 3s, nullptr)) ++answered;
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(answered.load(), 16 * 20);

  // Not an IPv4 address, or cancelled before it was sent: false at once.
  EXPECT_FALSE(icmp.Echo("::1", 3s, nullptr));
  EXPECT_FALSE(icmp.Echo("localhost", 3s, nullptr));
  Cancellation cancel;
  cancel.Cancel();
  EXPECT_FALSE(icmp.Echo("127.0.3.1", 3s, &cancel));
}

}  // namespace
}  // namespace qrv::platform
