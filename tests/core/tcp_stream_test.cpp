// The TCP client over loopback: units end to end, timeouts, refusal, the injected resolver,
// a peer that goes away, and Stop() waking a blocked read.
#include "core/wire/tcp_stream.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

#include "core/base/error.h"
#include "core/platform/cancellation.h"
#include "core/platform/tcp_socket.h"
#include "core/wire/wire_units.h"
#include "support/blocking_resolver.h"
#include "support/error_kind.h"
#include "support/fake_resolver.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;

using test::FakeResolver;

// A listener on an ephemeral loopback port whose single accepted connection runs `serve`.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(std::function<void(TcpStream&)> serve) {
    listener_.Listen("127.0.0.1", 0);
    thread_ = std::thread([this, serve = std::move(serve)] {
      try {
        TcpStream peer(listener_.Accept(10s));
        serve(peer);
      } catch (const Error&) {
        // The client may have gone first; the test checks the client's side.
      }
    });
  }
  ~LoopbackPeer() {
    listener_.Abort();
    thread_.join();
  }
  std::uint16_t Port() const { return listener_.Port(); }

 private:
  platform::TcpListener listener_;
  std::thread thread_;
};

using test::ErrorKindOf;

TEST(TcpStreamTest, CarriesUnitsBothWays) {
  LoopbackPeer peer([](TcpStream& server) {
    const std::int32_t code = ReceiveInteger(server);
    const std::string line = ReceiveLine(server);
    ByteBuffer block;
    ReceiveBlock(server, block, kMaxBlockLength);
    SendInteger(server, code + 1);
    SendLine(server, line + "!");
    SendBlock(server, block);
  });
  TcpStream client;
  client.Connect("127.0.0.1", peer.Port());
  EXPECT_NE(client.PeerAddress().find("127.0.0.1:"), std::string::npos);
  const std::string big(200'000, 'q');  // larger than the receive buffer
  SendInteger(client, 3);
  SendLine(client, "{ID}");
  SendBlock(client, ByteBuffer(std::string_view(big)));
  EXPECT_EQ(ReceiveInteger(client), 4);
  EXPECT_EQ(ReceiveLine(client), "{ID}!");
  ByteBuffer echoed;
  ReceiveBlock(client, echoed, kMaxBlockLength);
  EXPECT_EQ(echoed.ToString(), big);
}

TEST(TcpStreamTest, PeerClosingInTheMiddleOfABlockIsConnectionClosed) {
  LoopbackPeer peer([](TcpStream& server) {
    SendInteger(server, 100);
    const std::uint8_t some[10] = {};
    server.WriteAll(some);
  });
  TcpStream client;
  client.Connect("127.0.0.1", peer.Port());
  ByteBuffer block;
  EXPECT_EQ(ErrorKindOf([&] { ReceiveBlock(client, block, 1000); }), ErrorKind::kConnectionClosed);
}

TEST(TcpStreamTest, SilentPeerTimesOutAfterTheReadTimeout) {
  std::promise<void> release;
  LoopbackPeer peer([future = release.get_future().share()](TcpStream&) { future.wait(); });
  TcpStream client;
  client.SetReadTimeout(50ms);
  client.Connect("127.0.0.1", peer.Port());
  EXPECT_EQ(ErrorKindOf([&] { ReceiveInteger(client); }), ErrorKind::kTimeout);
  release.set_value();
}

TEST(TcpStreamTest, StopFromAnotherThreadEndsABlockedRead) {
  std::promise<void> release;
  LoopbackPeer peer([future = release.get_future().share()](TcpStream&) { future.wait(); });
  TcpStream client;
  client.SetReadTimeout(kNoTimeout);  // only Stop can end this read
  client.Connect("127.0.0.1", peer.Port());
  auto reader =
      std::async(std::launch::async, [&] { return ErrorKindOf([&] { ReceiveInteger(client); }); });
  client.Stop();
  EXPECT_EQ(reader.get(), ErrorKind::kCancelled);
  EXPECT_TRUE(client.IsStopped());
  EXPECT_EQ(ErrorKindOf([&] { SendInteger(client, 1); }), ErrorKind::kCancelled);
  client.Close();
  EXPECT_FALSE(client.IsOpen());
  release.set_value();
}

TEST(TcpStreamTest, RefusedConnectionIsConnectionFailed) {
  std::uint16_t freePort = 0;
  {
    platform::TcpListener probe;
    probe.Listen("127.0.0.1", 0);
    freePort = probe.Port();
  }
  TcpStream client;
  EXPECT_EQ(ErrorKindOf([&] { client.Connect("127.0.0.1", freePort); }),
            ErrorKind::kConnectionFailed);
}

TEST(TcpStreamTest, NamesGoThroughTheInjectedResolverAndNumbersDoNot) {
  LoopbackPeer peer([](TcpStream& server) { SendInteger(server, 42); });
  FakeResolver resolver;
  resolver.hosts["server.test"] = {"127.0.0.1"};

  TcpStream unknown;
  EXPECT_EQ(ErrorKindOf([&] { unknown.Connect("nowhere.test", peer.Port(), resolver); }),
            ErrorKind::kConnectionFailed);
  EXPECT_EQ(resolver.calls, 1);

  TcpStream numeric;
  numeric.Connect("127.0.0.1", peer.Port(), resolver);
  EXPECT_EQ(resolver.calls, 1);  // a numeric address never reaches the resolver
  numeric.Close();
}

TEST(TcpStreamTest, ResolvedNameConnects) {
  LoopbackPeer peer([](TcpStream& server) { SendInteger(server, 42); });
  FakeResolver resolver;
  resolver.hosts["server.test"] = {"127.0.0.1"};
  TcpStream client;
  client.Connect("server.test", peer.Port(), resolver);
  EXPECT_EQ(ReceiveInteger(client), 42);
}

// A name server that does not answer holds neither a stop nor the connect limit: the look-up
// counts against the connect timeout, and Stop ends the wait for it at once.
TEST(TcpStreamTest, ASlowNameLookUpEndsAtTheConnectLimitAndOnStop) {
  test::BlockingResolver resolver;
  {
    TcpStream client;
    client.SetConnectTimeout(50ms);
    EXPECT_EQ(ErrorKindOf([&] { client.Connect("slow.test", 1, resolver); }), ErrorKind::kTimeout);
  }
  TcpStream client;
  client.SetConnectTimeout(kNoTimeout);  // only Stop can end this one
  auto connecting = std::async(std::launch::async, [&] {
    return ErrorKindOf([&] { client.Connect("slow.test", 1, resolver); });
  });
  resolver.WaitUntilEntered(2);
  client.Stop();
  EXPECT_EQ(connecting.get(), ErrorKind::kCancelled);
  resolver.ReleaseAndWait();
}

TEST(TcpStreamTest, ResolveWithinEndsWhenCancelled) {
  test::BlockingResolver resolver;
  platform::Cancellation cancel;
  auto resolving = std::async(std::launch::async, [&] {
    return ErrorKindOf(
        [&] { platform::ResolveWithin(resolver, "slow.test", kNoTimeout, &cancel); });
  });
  resolver.WaitUntilEntered(1);
  cancel.Cancel();
  EXPECT_EQ(resolving.get(), ErrorKind::kCancelled);
  resolver.ReleaseAndWait();
  FakeResolver quick;
  quick.hosts["server.test"] = {"127.0.0.1"};
  EXPECT_EQ(platform::ResolveWithin(quick, "server.test", 10s, nullptr),
            std::vector<std::string>{"127.0.0.1"});
}

TEST(TcpListenerTest, AcceptTimesOutAndAbortEndsAWaitingAccept) {
  platform::TcpListener listener;
  listener.Listen("127.0.0.1", 0);
  EXPECT_NE(listener.Port(), 0);
  EXPECT_EQ(ErrorKindOf([&] { listener.Accept(20ms); }), ErrorKind::kTimeout);
  auto waiter = std::async(std::launch::async,
                           [&] { return ErrorKindOf([&] { listener.Accept(kNoTimeout); }); });
  listener.Abort();
  EXPECT_EQ(waiter.get(), ErrorKind::kCancelled);
}

}  // namespace
}  // namespace qrv
