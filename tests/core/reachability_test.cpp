// Ping, name resolution, the neighbour table and the wake-on-LAN packet, all on loopback or
// with an injected resolver: nothing leaves the machine.
#include "core/session/reachability.h"

#include <gtest/gtest.h>

#include <future>
#include <map>

#include "core/addressbook/connection.h"
#include "core/platform/cancellation.h"
#include "core/platform/icmp_echo.h"
#include "core/platform/neighbour_table.h"
#include "core/platform/udp_socket.h"
#include "support/blocking_resolver.h"
#include "support/fake_resolver.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;

using test::FakeResolver;

// Builds the expected wake-on-LAN packet: six 0xFF bytes, then the six MAC bytes sixteen times, so
// 6 + 16 × 6 = 102 bytes.
std::vector<std::uint8_t> ExpectedPacket(std::vector<std::uint8_t> mac) {
  std::vector<std::uint8_t> packet(6, 0xFF);
  for (int i = 0; i < 16; ++i)
    packet.insert(packet.end(), mac.begin(), mac.end());
  return packet;
}

// BuildMagicPacket takes plain hexadecimal only: it trims, then reads six pairs at fixed
// positions. So separators shift the pairs into non-digits and fail, and digits past the twelfth
// are ignored. That is why "00112233AABBCC" gives the same packet as "00112233AABB".
TEST(MagicPacketTest, MacTextRules) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"00112233AABB", true},       {"00112233aabb", true},  // hexadecimal either case
      {"  00112233AABB  ", true},                            // trimmed first
      {"00112233AABBCC", true},      // only the first twelve digits are read
      {"00-11-22-33-AA-BB", false},  // pairs are read at fixed positions
      {"00:11:22:33:AA:BB", false}, {"00112233AAB", false},  // eleven characters
      {"0011223344GG", false},      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto packet = BuildMagicPacket(c.text);
    // This is an ASSERT, so a case whose validity is wrong stops here, before the packet is
    // dereferenced below.
    ASSERT_EQ(packet.has_value(), c.valid);
    if (c.valid) {
      EXPECT_EQ(std::vector<std::uint8_t>(packet->begin(), packet->end()),
                ExpectedPacket({0x00, 0x11, 0x22, 0x33, 0xAA, 0xBB}));
    }
  }
}

// MacFromServerLine is stricter than BuildMagicPacket and also accepts separators. It takes a
// trimmed line of exactly twelve hex digits, or six pairs joined by one separator used throughout,
// either '-' or ':'. It returns the bare twelve digits with their case kept. Mixed or misplaced
// separators, dots, eleven or fourteen digits, a non-hex digit and an overlong line all give
// nullopt.
TEST(MagicPacketTest, TheServersMacLineIsKeptOnlyWhenItIsAMacAddress) {
  const struct {
    std::string line;
    std::optional<std::string> kept;
  } cases[] = {
      {"00155D01AB02", "00155D01AB02"},
      {" 00155d01ab02 ", "00155d01ab02"},
      {"00-15-5D-01-AB-02", "00155D01AB02"},
      {"00:15:5d:01:ab:02", "00155d01ab02"},
      {"", std::nullopt},
      {"00155D01AB0", std::nullopt},
      {"00155D01AB02FF", std::nullopt},
      {"00155D01AB0G", std::nullopt},
      {"00-15:5D-01-AB-02", std::nullopt},
      {"00.15.5D.01.AB.02", std::nullopt},
      {"0-015-5D-01-AB-02", std::nullopt},
      {std::string(16384, '0'), std::nullopt},
  };
  for (const auto& c : cases) {
    // Cuts the trace to 40 characters, so the 16384-character line does not flood the failure
    // output.
    SCOPED_TRACE(c.line.substr(0, 40));
    EXPECT_EQ(MacFromServerLine(c.line), c.kept);
  }
}

TEST(MagicPacketTest, GoesAsOneDatagramToTheGivenDestination) {
  platform::UdpSocket listener;
  // Port 0 lets the system pick a free port, which Port() then reports to the sender.
  listener.Bind("127.0.0.1", 0);
  ASSERT_TRUE(SendMagicPacket("0A0B0C0D0E0F", {"127.0.0.1", listener.Port()}));
  const auto datagram = listener.Receive(5s);
  ASSERT_TRUE(datagram.has_value());
  EXPECT_EQ(*datagram, ExpectedPacket({0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
  // The dashed form fails BuildMagicPacket's fixed-position read, so SendMagicPacket returns
  // false. The short receive below confirms that no datagram went out.
  EXPECT_FALSE(SendMagicPacket("0A-0B-0C-0D-0E-0F", {"127.0.0.1", listener.Port()}));
  EXPECT_FALSE(listener.Receive(50ms).has_value());  // nothing sent for a bad MAC
}

TEST(ReachabilityTest, ResolveHostTakesTheLastIpv4AddressOrPassesTheNameThrough) {
  FakeResolver resolver;
  resolver.hosts["server.test"] = {"127.0.0.5", "::1", "127.0.0.6", "fe80::1"};
  EXPECT_EQ(ResolveHost("server.test", resolver), "127.0.0.6");
  EXPECT_EQ(ResolveHost(" nowhere.test ", resolver), "nowhere.test");
  EXPECT_EQ(ResolveHost("127.0.0.9", resolver), "127.0.0.9");
}

TEST(ReachabilityTest, PingAnswersOnLoopbackAndNotForUnknownNames) {
  FakeResolver resolver;
  // This check runs before the ICMP permission test, so the unknown-name case is covered even on
  // machines where the rest is skipped.
  EXPECT_FALSE(PingHost("nowhere.test", resolver));
  if (!platform::CanSendIcmpEcho()) {
    GTEST_SKIP() << "this process may open no ICMP socket (not root, and its group is not in "
                    "net.ipv4.ping_group_range)";
  }
  resolver.hosts["loopback.test"] = {"127.0.0.1"};
  EXPECT_TRUE(PingHost("127.0.0.1", resolver));
  EXPECT_TRUE(PingHost("loopback.test", resolver));
}

// A ping of a name whose look-up hangs ends as soon as it is cancelled (a logon being
// stopped), without waiting for the name server.
TEST(ReachabilityTest, APingWaitingForItsNameEndsWhenCancelled) {
  test::BlockingResolver resolver;
  platform::Cancellation cancel;
  auto pinging = std::async(std::launch::async, [&] {
    return PingHost("slow.test", resolver, std::chrono::minutes(1), &cancel);
  });
  // Waits until the ping is inside the hung look-up, so the cancel below interrupts the look-up
  // rather than arriving before it starts.
  resolver.WaitUntilEntered(1);
  cancel.Cancel();
  EXPECT_FALSE(pinging.get());
  // Frees the blocked look-up and waits for it, so nothing still uses the resolver when it goes
  // out of scope.
  resolver.ReleaseAndWait();
}

TEST(NeighbourTableTest, OnlyCompleteEntriesOfTheAddressCount) {
  const char* table =
      "IP address       HW type     Flags       HW address            Mask     Device\n"
      "127.0.0.20       0x1         0x2         52:54:00:12:34:56     *        eth0\n"
      "127.0.0.21       0x1         0x0         00:00:00:00:00:00     *        eth0\n"
      "127.0.0.22       0x1         0x6         0a:0b:0c:0d:0e:0f     *        eth1\n";
  EXPECT_EQ(platform::FindInArpTable(table, "127.0.0.20"),
            (platform::MacAddress{0x52, 0x54, 0x00, 0x12, 0x34, 0x56}));
  EXPECT_EQ(platform::FindInArpTable(table, "127.0.0.21"), std::nullopt);  // incomplete
  EXPECT_EQ(platform::FindInArpTable(table, "127.0.0.22"),
            (platform::MacAddress{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
  EXPECT_EQ(platform::FindInArpTable(table, "127.0.0.2"), std::nullopt);  // no prefix match
}

TEST(WakeOnLanTest, UsesTheStoredMacWhenTheTableHasNone) {
  platform::UdpSocket listener;
  listener.Bind("127.0.0.1", 0);
  const MagicPacketDestination destination{"127.0.0.1", listener.Port()};
  FakeResolver resolver;
  // Created without a password cipher; only the host and MAC matter here.
  const auto entry = TQRVConnection::Create(nullptr);
  entry->Edit([&](ConnectionSettings& settings) {
    settings.PeerHost = "127.0.0.77";
  });  // switched off: no neighbour-table entry
  // With no neighbour-table entry and no stored MAC, there is nothing to send, and the call
  // returns false.
  EXPECT_FALSE(SendWakeOnLan(*entry, destination, resolver));  // no MAC known at all

  entry->SetMAC("A0B1C2D3E4F5");  // learnt at an earlier logon
  ASSERT_TRUE(SendWakeOnLan(*entry, destination, resolver));
  const auto datagram = listener.Receive(5s);
  ASSERT_TRUE(datagram.has_value());
  EXPECT_EQ(*datagram, ExpectedPacket({0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}));
  // Sending from the stored MAC leaves it as it was.
  EXPECT_EQ(entry->MAC(), "A0B1C2D3E4F5");
}

}  // namespace
}  // namespace qrv
