// The server search against server peers on 127.x addresses, with the ping and the name
// look-ups injected: what each address is found to be, the bound on probes at once, Cancel.
#include <gtest/gtest.h>

#include <map>

#include "core/discovery/server_scanner.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/server_options.h"
#include "server/session_handlers.h"
#include "support/fake_resolver.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 60s;  // only reached when something is broken

class ServerScanTest : public ::testing::Test {
 protected:
  ServerScanTest() {
    resolver_.names = {{"127.0.0.3", "alpha"},
                       {"127.0.0.9", "gamma"},       // gamma points at 127.0.0.7
                       {"127.0.0.4", "bad name;x"},  // not a host name: dropped
                       {"127.0.0.6", "delta.lab"}};  // answers, no server
    resolver_.hosts = {{"alpha", {"127.0.0.3"}}, {"gamma", {"127.0.0.7"}}};
  }
  ~ServerScanTest() override {
    scanner_.reset();
    mainThread_.ShutDown();
  }

  // A server peer on the first address and every further one, all on one port.
  std::unique_ptr<server::PeerServer> StartServer(const std::vector<std::string>& addresses,
                                                  std::uint16_t port,
                                                  const std::vector<std::string>& faults = {}) {
    server::ServerOptions options;
    options.listenAddress = addresses.front();
    options.listenPort = port;
    for (std::size_t i = 1; i < addresses.size(); ++i)
      options.moreListens.push_back({addresses[i], 0});
    for (const std::string& fault : faults)
      EXPECT_TRUE(options.faults.Add(fault)) << fault;
    auto server = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
    server::RegisterSessionHandlers(*server);
    server->Start();
    return server;
  }

  // Runs a search over the range; the ping answers for every address but the silent ones.
  void Scan(const std::string& start, const std::string& end, std::uint16_t port, int threads,
            std::set<std::string> silent = {}) {
    ScanSettings settings;
    settings.addresses = AddressList({{"test", start, end}});
    settings.threads = threads;
    settings.port = port;
    settings.resolver = &resolver_;
    settings.ping = [silent](const std::string& address, const platform::Cancellation&) {
      return !silent.contains(address);
    };
    ScanEvents events;
    events.probeEnded = [this](const ProbeResult& result) {
      results_[result.FIP] = result;
      ++ended_;
    };
    events.finished = [this](bool cancelled) { finished_ = cancelled ? 2 : 1; };
    scanner_ = std::make_unique<ServerScanner>(std::move(settings), logon_, mainThread_, events);
    scanner_->Start();
  }
  bool RunUntilFinished() {
    return mainThread_.RunUntil([&] { return finished_ != 0; }, kPatience);
  }
  // Runs the main thread until the condition, which other threads change, holds.
  bool RunUntilSeen(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      mainThread_.RunUntil(condition, 10ms);
    }
    return true;
  }

  test::FakeResolver resolver_;
  NoConnections book_;
  platform::AnsiCodePage codePage_;
  LogonEnvironment logon_{RouteEnvironment{book_, codePage_}};
  QueuedMainThread mainThread_;
  std::unique_ptr<ServerScanner> scanner_;
  std::map<std::string, ProbeResult> results_;
  int ended_ = 0;
  int finished_ = 0;  // 1 finished, 2 finished after Cancel
};

TEST_F(ServerScanTest, StatusesAndNamesOfEachAddress) {
  const auto servers = StartServer({"127.0.0.3", "127.0.0.9"}, 0);
  const auto garbage = StartServer({"127.0.0.11"}, servers->Port(), {"accept:garbage"});
  Scan("127.0.0.1", "127.0.0.12", servers->Port(), 4, {"127.0.0.5", "127.0.0.12"});
  ASSERT_TRUE(RunUntilFinished());
  EXPECT_EQ(finished_, 1);
  ASSERT_EQ(ended_, 12);

  struct Expected {
    const char* address;
    ProbeStatus status;
    const char* name;
  };
  const Expected expected[] = {
      {"127.0.0.1", ProbeStatus::kNoServer, "127.0.0.1"},
      {"127.0.0.3", ProbeStatus::kServerFound, "alpha"},
      {"127.0.0.4", ProbeStatus::kNoServer, "127.0.0.4"},  // its name is not a host name
      {"127.0.0.5", ProbeStatus::kNoAnswer, "127.0.0.5"},
      {"127.0.0.6", ProbeStatus::kNoServer, "delta.lab"},
      // Its name leads to 127.0.0.7, where nothing listens: found at its own address.
      {"127.0.0.9", ProbeStatus::kServerFound, "gamma"},
      {"127.0.0.11", ProbeStatus::kNoServer, "127.0.0.11"},  // answers garbage
      {"127.0.0.12", ProbeStatus::kNoAnswer, "127.0.0.12"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.address);
    ASSERT_TRUE(results_.contains(e.address));
    EXPECT_EQ(results_[e.address].FStatus, e.status);
    EXPECT_EQ(results_[e.address].FComputerName, e.name);
  }
  // "Add" keeps the name for alpha, whose name leads back to it, but not for gamma.
  EXPECT_EQ(AddedPeerHost("alpha", "127.0.0.3", resolver_), "alpha");
  EXPECT_EQ(AddedPeerHost("gamma", "127.0.0.9", resolver_), "127.0.0.9");
}

TEST_F(ServerScanTest, NoMoreProbesAtOnceThanWorkersAndCancelEndsStalledProbes) {
  std::vector<std::string> addresses;
  for (int i = 21; i <= 32; ++i)
    addresses.push_back("127.0.0." + std::to_string(i));
  const auto stalling = StartServer(addresses, 0, {"accept:stall:60000"});
  Scan("127.0.0.21", "127.0.0.32", stalling->Port(), 4);
  // Wait until the four workers hold stalled probes, then a little to see no fifth.
  ASSERT_TRUE(RunUntilSeen([&] { return stalling->PeakSessions() >= 4; }));
  mainThread_.RunUntil([] { return false; }, 300ms);
  EXPECT_EQ(stalling->PeakSessions(), 4);
  EXPECT_EQ(scanner_->PeakRunning(), 4);
  EXPECT_EQ(ended_, 0);

  scanner_->Cancel();
  ASSERT_TRUE(RunUntilFinished());
  EXPECT_EQ(finished_, 2);
  EXPECT_EQ(ended_, 4);  // the four running probes ended, no other started
  for (const auto& [address, result] : results_)
    EXPECT_EQ(result.FStatus, ProbeStatus::kNoServer) << address;
  EXPECT_LE(stalling->PeakSessions(), 4);
}

TEST_F(ServerScanTest, CancelWithNothingRunningAndAnEmptyList) {
  Scan("127.0.0.40", "127.0.0.41", 1, 2, {"127.0.0.40", "127.0.0.41"});
  ASSERT_TRUE(RunUntilFinished());
  EXPECT_EQ(finished_, 1);
  scanner_->Cancel();  // after the end: nothing more happens
  EXPECT_EQ(mainThread_.Drain(), 0u);

  finished_ = 0;
  Scan("127.0.0.9", "127.0.0.1", 1, 2);  // inverted: no address
  ASSERT_TRUE(RunUntilFinished());
  EXPECT_EQ(finished_, 1);
  EXPECT_EQ(scanner_->Workers(), 0);
}

TEST_F(ServerScanTest, CancelBeforeAnyProbeRanStartsNone) {
  ScanSettings settings;
  settings.addresses = AddressList({{"test", "127.0.0.1", "127.0.0.200"}});
  settings.threads = 8;
  settings.ping = [](const std::string&, const platform::Cancellation& cancel) {
    return !cancel.IsCancelled() && false;
  };
  ScanEvents events;
  events.probeEnded = [this](const ProbeResult&) { ++ended_; };
  events.finished = [this](bool cancelled) { finished_ = cancelled ? 2 : 1; };
  scanner_ = std::make_unique<ServerScanner>(std::move(settings), logon_, mainThread_, events);
  scanner_->Cancel();
  scanner_->Start();
  ASSERT_TRUE(RunUntilFinished());
  EXPECT_EQ(finished_, 2);
  EXPECT_EQ(ended_, 0);
}

TEST(ServerListenOptionTest, RepeatedListenAddsAddressesOnThePortOfTheFirst) {
  const auto parsed = server::ParseServerOptions(
      {"--listen", "127.0.0.3:0", "--listen", "127.0.0.9:0", "--listen", "[::1]:7000"});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.options->listenAddress, "127.0.0.3");
  ASSERT_EQ(parsed.options->moreListens.size(), 2u);
  EXPECT_EQ(parsed.options->moreListens[0].address, "127.0.0.9");
  EXPECT_EQ(parsed.options->moreListens[1].address, "::1");
  EXPECT_EQ(parsed.options->moreListens[1].port, 7000);
  // Every address must be loopback unless remote listening is allowed.
  EXPECT_EQ(
      server::ParseServerOptions({"--listen", "127.0.0.3:0", "--listen", "10.0.0.1:0"}).exitCode,
      2);

  server::ServerOptions options = *parsed.options;
  options.moreListens.pop_back();
  server::PeerServer peer(options, server::MakeBackend(options));
  peer.Start();
  const auto points = peer.ListeningOn();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NE(points[0].second, 0);
  EXPECT_EQ(points[1], std::make_pair(std::string("127.0.0.9"), points[0].second));
}

}  // namespace
}  // namespace qrv
