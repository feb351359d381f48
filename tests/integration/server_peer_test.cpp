// The server peer end to end on loopback: the route prologue, sessions it does not serve,
// injected faults, and cascade forwarding (refused without a valid proof, relayed with one).
#include <gtest/gtest.h>

#include <future>
#include <new>

#include "core/base/error.h"
#include "core/platform/tcp_socket.h"
#include "core/session/proof_texts.h"
#include "core/session/route_prologue.h"
#include "core/wire/base64_digest.h"
#include "core/wire/block_cipher.h"
#include "core/wire/memory_byte_stream.h"
#include "core/wire/tcp_stream.h"
#include "core/wire/wire_units.h"
#include "server/backend/server_backend.h"
#include "server/logon_registry.h"
#include "server/peer_server.h"
#include "server/screen/shared_desktop.h"
#include "server/server_options.h"
#include "support/error_kind.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

const platform::AnsiCodePage kCodePage;

using test::ErrorKindOf;

std::string ProofToken(const SessionKeyHandle& key) {
  ByteBuffer block;
  EXPECT_TRUE(EncryptText(key, kCascadeProofText, block));
  return EncodeBytesBase64(block);
}

SessionKeyHandle TestKey() {
  return SessionKey::Generate(SessionCipher::kAes256);
}

TEST(DesktopThumbnailTest, EachPixelIsTheAverageOfTheScreenPixelsItCovers) {
  Bitmap screen(4, 2);
  const std::uint32_t left[] = {OpaqueRgb(0, 0, 0), OpaqueRgb(100, 40, 8), OpaqueRgb(0, 0, 0),
                                OpaqueRgb(100, 40, 8)};
  screen.SetPixel(0, 0, left[0]);
  screen.SetPixel(1, 0, left[1]);
  screen.SetPixel(0, 1, left[2]);
  screen.SetPixel(1, 1, left[3]);
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x)
      screen.SetPixel(x, y, OpaqueRgb(200, 200, 200));
  const Bitmap small = server::ShrinkPicture(screen, 2, 1);
  EXPECT_EQ(small.Pixel(0, 0), OpaqueRgb(50, 20, 4));
  EXPECT_EQ(small.Pixel(1, 0), OpaqueRgb(200, 200, 200));

  server::SharedDesktop desktop(640, 480);
  const Bitmap thumbnail = server::DesktopThumbnail(desktop, 100);
  EXPECT_EQ(thumbnail.Width(), 100);
  EXPECT_EQ(thumbnail.Height(), 75);
}

TEST(ServerPeerTest, ClosesSessionsItDoesNotServe) {
  test::ServerProcess server({});
  TcpStream client;
  client.Connect(server.Host(), server.Port());
  WriteRoutePrologue(client, {RouteCode::kDirect, "", {}}, kCodePage);
  SendInteger(client, static_cast<std::int32_t>(SessionCode::kTelnet));
  // The server may close as soon as it has read the session code, so the rest of the request
  // can meet the closed connection too.
  EXPECT_EQ(ErrorKindOf([&] {
              SendLine(client, "{CONNECTION}");
              ReceiveInteger(client);
            }),
            ErrorKind::kConnectionClosed);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerPeerTest, RefusesAPrologueItDoesNotKnow) {
  test::ServerProcess server({});
  TcpStream client;
  client.Connect(server.Host(), server.Port());
  SendInteger(client, 7);  // not the prologue marker
  EXPECT_EQ(ErrorKindOf([&] {
              SendInteger(client, 2);
              ReceiveInteger(client);
            }),
            ErrorKind::kConnectionClosed);
}

TEST(ServerPeerTest, InjectsGarbageAfterThePrologue) {
  test::ServerProcess server({"--fault", "prologue:garbage"});
  TcpStream client;
  client.Connect(server.Host(), server.Port());
  WriteRoutePrologue(client, {RouteCode::kDirect, "", {}}, kCodePage);
  EXPECT_EQ(ReceiveInteger(client), 0x7FFFFFFF);
}

// A session whose handler fails with something other than the project's own error (here the
// failed allocation a huge announced block could cause) ends that connection only: the server
// goes on serving the next one.
TEST(ServerPeerTest, AFailureOtherThanItsOwnEndsOnlyThatConnection) {
  class ThrowingHandler : public server::ISessionHandler {
   public:
    std::string Serve(server::SessionContext&) override { throw std::bad_alloc(); }
  };
  server::ServerOptions options;
  options.listenPort = 0;
  server::PeerServer server(options, server::MakeBackend(options));
  server.Register(static_cast<std::int32_t>(SessionCode::kTelnet),
                  std::make_unique<ThrowingHandler>());
  server.Start();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TcpStream client;
    client.Connect("127.0.0.1", server.Port());
    WriteRoutePrologue(client, {RouteCode::kDirect, "", {}}, kCodePage);
    SendInteger(client, static_cast<std::int32_t>(SessionCode::kTelnet));
    EXPECT_EQ(ErrorKindOf([&] { ReceiveInteger(client); }), ErrorKind::kConnectionClosed);
  }
  server.Stop();
}

// Connections beyond the limit are closed at once; those within it are served, and a place
// that comes free is taken again.
TEST(ServerPeerTest, ServesAtMostTheConnectionLimitAtOnce) {
  test::ServerProcess server({"--max-connections", "2", "--fault", "prologue:garbage"});
  const auto served = [&](TcpStream& client) {
    WriteRoutePrologue(client, {RouteCode::kDirect, "", {}}, kCodePage);
    return ReceiveInteger(client) == 0x7FFFFFFF;  // the injected garbage: this one was served
  };
  // Two connections that have not sent their prologue hold both places.
  auto first = std::make_unique<TcpStream>();
  first->Connect(server.Host(), server.Port());
  TcpStream second;
  second.Connect(server.Host(), server.Port());
  TcpStream third;
  third.Connect(server.Host(), server.Port());
  EXPECT_EQ(ErrorKindOf([&] { served(third); }), ErrorKind::kConnectionClosed);
  EXPECT_TRUE(served(*first));
  first.reset();
  // The first one's thread ends when its connection does; until the server has noticed, a new
  // connection may still be refused.
  bool servedAgain = false;
  for (int attempt = 0; attempt < 1000 && !servedAgain; ++attempt) {
    TcpStream next;
    next.Connect(server.Host(), server.Port());
    try {
      servedAgain = served(next);
    } catch (const Error&) {
    }
  }
  EXPECT_TRUE(servedAgain);
  EXPECT_TRUE(served(second));
  EXPECT_EQ(server.Stop(), 0);
}

TEST(LogonRegistryTest, ForgetsTheLogonBoundLongestAgoBeyondItsLimit) {
  server::LogonRegistry registry(3);
  std::map<std::string, SessionKeyHandle> keys;
  for (const char* id : {"a", "b", "c"}) {
    keys[id] = TestKey();
    registry.Bind(id, keys[id]);
  }
  // Binding "a" again makes it the newest; a new ID then pushes out "b".
  const SessionKeyHandle newA = TestKey();
  registry.Bind("a", newA);
  EXPECT_TRUE(keys["a"]->IsRevoked());
  keys["d"] = TestKey();
  registry.Bind("d", keys["d"]);
  EXPECT_EQ(registry.Find("b"), nullptr);
  EXPECT_TRUE(keys["b"]->IsRevoked());
  EXPECT_EQ(registry.Find("a"), newA);
  EXPECT_EQ(registry.Find("c"), keys["c"]);
  EXPECT_EQ(registry.Find("d"), keys["d"]);
  EXPECT_FALSE(keys["c"]->IsRevoked());
}

TEST(ServerPeerTest, RefusesToListenBeyondLoopbackUnlessAllowed) {
  platform::ChildProcess process;
  process.Start(QUORVANE_SERVER_PATH, {"--listen", "0.0.0.0:0"});
  EXPECT_EQ(process.Wait(), 2);
}

TEST(ServerPeerTest, TheLogonMethodAndTheNtlmUserFile) {
  testing::TempFolder temp;
  const std::string users = temp.Write("users", "OFFICE:alice:pw\n").string();
  const auto chosen =
      server::ParseServerOptions({"--logon-method", "2", "--ntlm-user-file", users});
  ASSERT_TRUE(chosen.options) << chosen.message;
  EXPECT_EQ(chosen.options->logonMethod, LogonMethod::kWindowsAccount);
  EXPECT_EQ(chosen.options->ntlmUserFile, users);
  EXPECT_EQ(server::ParseServerOptions({}).options->logonMethod, LogonMethod::kPassword);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--logon-method", "3"},
        {"--logon-method", "0"},
        {"--logon-method", "two"},
        {"--ntlm-user-file", (temp.Path() / "missing").string()}}) {
    SCOPED_TRACE(bad[0] + " " + bad[1]);
    EXPECT_EQ(server::ParseServerOptions(bad).exitCode, 2);
  }
}

// The last server of a chain checks its own line's token before it connects anywhere.
TEST(CascadeForwardingTest, RefusesATokenThatDoesNotProveTheKey) {
  server::ServerOptions options;
  options.listenAddress = "127.0.0.3";
  options.listenPort = 0;
  server::PeerServer hop(options, server::MakeBackend("synthetic"));
  hop.Logons().Bind("{HOP}", TestKey());
  hop.Start();

  platform::TcpListener target;
  target.Listen("127.0.0.2", 0);
  const HopLine targetLine{"{TARGET}", "127.0.0.2", target.Port(), ""};
  const struct {
    const char* name;
    HopLine hopLine;
  } cases[] = {
      {"token under another key", {"{HOP}", "127.0.0.3", hop.Port(), ProofToken(TestKey())}},
      {"no logon for the ID", {"{OTHER}", "127.0.0.3", hop.Port(), ProofToken(TestKey())}},
      {"not Base64", {"{HOP}", "127.0.0.3", hop.Port(), "***"}},
      {"empty token", {"{HOP}", "127.0.0.3", hop.Port(), ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TcpStream client;
    client.Connect("127.0.0.3", hop.Port());
    WriteRoutePrologue(client, {RouteCode::kCascade, "", {targetLine, c.hopLine}}, kCodePage);
    EXPECT_EQ(ErrorKindOf([&] { ReceiveInteger(client); }), ErrorKind::kConnectionClosed);
  }
  EXPECT_EQ(ErrorKindOf([&] { target.Accept(100ms); }), ErrorKind::kTimeout);  // never forwarded
}

// Console -> H2 (127.0.0.3) -> H1 (127.0.0.4) -> target (127.0.0.2): each hop proves itself,
// the target sees a direct prologue, and bytes flow both ways.
TEST(CascadeForwardingTest, RelaysThroughTwoHopsToTheTarget) {
  server::ServerOptions options;
  options.listenPort = 0;
  options.listenAddress = "127.0.0.4";
  server::PeerServer hop1(options, server::MakeBackend("synthetic"));
  options.listenAddress = "127.0.0.3";
  server::PeerServer hop2(options, server::MakeBackend("synthetic"));
  const SessionKeyHandle key1 = TestKey();
  const SessionKeyHandle key2 = TestKey();
  hop1.Logons().Bind("{H1}", key1);
  hop2.Logons().Bind("{H2}", key2);
  hop1.Start();
  hop2.Start();

  platform::TcpListener targetListener;
  targetListener.Listen("127.0.0.2", 0);
  auto target = std::async(std::launch::async, [&] {
    TcpStream stream(targetListener.Accept(20s));
    const RoutePrologue prologue = ReadRoutePrologue(stream, kCodePage);
    const std::int32_t code = ReceiveInteger(stream);
    const std::string line = ReceiveLine(stream);
    SendLine(stream, "served " + line);
    return std::make_pair(prologue, code);
  });

  TcpStream client;
  client.Connect("127.0.0.3", hop2.Port());
  WriteRoutePrologue(client,
                     {RouteCode::kCascade,
                      "",
                      {{"{TARGET}", "127.0.0.2", targetListener.Port(), ""},
                       {"{H1}", "127.0.0.4", hop1.Port(), ProofToken(key1)},
                       {"{H2}", "127.0.0.3", hop2.Port(), ProofToken(key2)}}},
                     kCodePage);
  SendInteger(client, static_cast<std::int32_t>(SessionCode::kCommandChannel));
  SendLine(client, "{TARGET}");
  EXPECT_EQ(ReceiveLine(client), "served {TARGET}");

  const auto [prologue, code] = target.get();
  EXPECT_EQ(prologue.route, RouteCode::kDirect);
  EXPECT_EQ(code, static_cast<std::int32_t>(SessionCode::kCommandChannel));
}

}  // namespace
}  // namespace qrv
