// Choosing and opening the route to an entry's server: the bytes each route writes, typed in
// from the prologue layout, and every way a route can fail before anything is sent.
#include "core/session/server_route.h"

#include <gtest/gtest.h>

#include <future>
#include <map>

#include "core/base/error.h"
#include "core/session/proof_texts.h"
#include "core/wire/base64_digest.h"
#include "core/wire/block_cipher.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// An in-memory lookup keyed by internal ID. Add gives each entry the connection ID "{C-id}", so
// the expected prologue text can be spelled out. Adding an ID again replaces the earlier entry in
// the map.
class FakeBook final : public IConnectionLookup {
 public:
  ConnectionPtr Add(const std::string& id, const std::string& host, int port) {
    auto entry = TQRVConnection::Create(nullptr);
    entry->FInternalID = id;
    entry->FConnectionID = "{C-" + id + "}";
    entry->Edit([&](ConnectionSettings& settings) {
      settings.Caption = "entry " + id;
      settings.PeerHost = host;
      settings.FPort = port;
    });
    entries_[id] = entry;
    return entry;
  }
  std::shared_ptr<TQRVConnection> FindByInternalId(const std::string& id) const override {
    const auto found = entries_.find(id);
    // An unknown ID gives nullptr; this is how a cascade link to "GONE" becomes a missing hop.
    return found == entries_.end() ? nullptr : found->second;
  }

 private:
  std::map<std::string, ConnectionPtr> entries_;
};

// Turns cascading on and names the next hop by internal ID; PlanRoute follows these links starting
// from the target.
void CascadeThrough(TQRVConnection& entry, const std::string& hostId) {
  entry.Edit([&](ConnectionSettings& settings) {
    settings.SetUseCascadeConnect(true);
    settings.FCascadeHost = hostId;
  });
}

// A fresh AES-256 key, used as a hop's logon key so that the hop's proof token can be checked
// against it.
SessionKeyHandle NewKey() {
  return SessionKey::Generate(SessionCipher::kAes256);
}

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Big-endian 32-bit, the form of every integer in the prologue; for example, 5 becomes 00 00 00
// 05.
Bytes Integer(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Accepts one connection and returns its first `count` bytes.
std::future<Bytes> Capture(platform::TcpListener& listener, std::size_t count) {
  // The accept runs on its own thread because the client side of OpenServerSession runs on the
  // test thread. The lambda holds the listener by reference, so the listener must outlive get().
  // The 20 s accept timeout turns a missing connection into a failure instead of an endless wait.
  return std::async(std::launch::async, [&listener, count] {
    TcpStream stream(listener.Accept(20s));
    Bytes bytes(count);
    stream.ReadExact(bytes);
    return bytes;
  });
}

// The token must be the cascade proof text encrypted with exactly this key.
void ExpectProvesKey(const std::string& token, const SessionKeyHandle& key) {
  // The token is decoded from base64 and decrypted with the given key, and the plaintext must
  // equal the cascade proof text exactly.
  ByteBuffer block;
  ASSERT_TRUE(DecodeBytesBase64(token, block));
  std::string proof;
  ASSERT_TRUE(DecryptText(key, block, proof));
  EXPECT_EQ(proof, kCascadeProofText);
}

class ServerRouteTest : public ::testing::Test {
 protected:
  FakeBook book;
  platform::AnsiCodePage codePage;
  // The callback port is 5651 unless a test changes it. The book and code page live in the
  // fixture, so they outlast every route built from this environment.
  RouteEnvironment environment{book, codePage, 5651};
};

// A target with no cascade and no callback makes the client write 1 and then 2, each as a
// big-endian integer.
TEST_F(ServerRouteTest, DirectRouteWritesOneAndTwo) {
  platform::TcpListener listener;
  listener.Listen("127.0.0.2", 0);
  const auto target = book.Add("T", "127.0.0.2", listener.Port());
  auto captured = Capture(listener, 8);
  TcpStream client;
  ASSERT_TRUE(OpenServerSession(*target, client, environment));
  EXPECT_EQ(captured.get(), (Bytes{0, 0, 0, 1, 0, 0, 0, 2}));
}

// The listener stands in for hop H, not for the target at 5650, so the client must connect to the
// hop.
TEST_F(ServerRouteTest, CascadeGoesToTheNearestHopWithTheHopList) {
  platform::TcpListener listener;
  listener.Listen("127.0.0.3", 0);
  const auto target = book.Add("T", "127.0.0.2", 5650);
  const auto hop = book.Add("H", "127.0.0.3", listener.Port());
  CascadeThrough(*target, "H");
  const SessionKeyHandle hopKey = NewKey();
  hop->SetSecretKey(hopKey);

  const PlannedRoute route = PlanRoute(*target, environment);
  ASSERT_TRUE(route.Ok());
  ASSERT_EQ(route.prologue.hops.size(), 2u);
  // hops[0] is the target, and hops[1] is H, whose token must prove H's key.
  const std::string token = route.prologue.hops[1].proofToken;
  ExpectProvesKey(token, hopKey);

  // Each line is connection ID, host, port and token, ended by CRLF. The target's line has an
  // empty token. The length prefix counts the text's bytes, and the second integer is 1 on this
  // route.
  const std::string hopList = "{C-T},127.0.0.2,5650,\r\n{C-H},127.0.0.3," +
                              std::to_string(listener.Port()) + "," + token + "\r\n";
  const Bytes expected = Join(
      {Integer(1), Integer(1), Integer(static_cast<std::uint32_t>(hopList.size())), Text(hopList)});
  auto captured = Capture(listener, expected.size());
  TcpStream client;
  ASSERT_TRUE(OpenServerSession(*target, client, environment));
  EXPECT_EQ(captured.get(), expected);
}

TEST_F(ServerRouteTest, CallbackRoutesGoToTheLocalListener) {
  platform::TcpListener callback;
  callback.Listen("127.0.0.1", 0);
  environment.callbackPort = callback.Port();

  // A target that keeps the callback connection itself: one line, empty token.
  const auto alone = book.Add("A", "127.0.0.2", 5650);
  alone->FUseCallbackConnect = true;
  const std::string aloneList = "{C-A},127.0.0.2,5650,\r\n";
  Bytes expected = Join({Integer(1), Integer(4), Text("A\r\n"),
                         Integer(static_cast<std::uint32_t>(aloneList.size())), Text(aloneList)});
  auto captured = Capture(callback, expected.size());
  TcpStream client;
  ASSERT_TRUE(OpenServerSession(*alone, client, environment));
  EXPECT_EQ(captured.get(), expected);

  // T cascades through H, and H is reached by its callback: the line names H.
  const auto target = book.Add("T", "127.0.0.2", 5650);
  const auto hop = book.Add("H", "127.0.0.3", 5651);
  CascadeThrough(*target, "H");
  hop->FUseCallbackConnect = true;
  const SessionKeyHandle hopKey = NewKey();
  hop->SetSecretKey(hopKey);
  const PlannedRoute route = PlanRoute(*target, environment);
  ASSERT_TRUE(route.Ok());
  EXPECT_EQ(route.prologue.route, RouteCode::kCallback);
  EXPECT_EQ(route.prologue.callbackInternalId, "H");
  ASSERT_EQ(route.prologue.hops.size(), 2u);
  EXPECT_EQ(route.prologue.hops[0], (HopLine{"{C-T}", "127.0.0.2", 5650, ""}));
  ExpectProvesKey(route.prologue.hops[1].proofToken, hopKey);
  EXPECT_EQ(route.host, "127.0.0.1");
  EXPECT_EQ(route.port, callback.Port());
}

TEST_F(ServerRouteTest, BrokenChainsFailBeforeConnecting) {
  platform::TcpListener listener;
  listener.Listen("127.0.0.3", 0);
  const auto port = static_cast<int>(listener.Port());

  const auto noKeyTarget = book.Add("T1", "127.0.0.2", 5650);
  // H1 has no key, so the chain stops at H1 as a hop that needs a logon.
  book.Add("H1", "127.0.0.3", port);  // never logged on
  CascadeThrough(*noKeyTarget, "H1");

  const auto missingTarget = book.Add("T2", "127.0.0.2", 5650);
  // The broken link belongs to T2 itself, so T2 is reported as the failing entry.
  CascadeThrough(*missingTarget, "GONE");

  const auto backToTarget = book.Add("T3", "127.0.0.2", 5650);
  const auto loopHop = book.Add("H3", "127.0.0.3", port);
  CascadeThrough(*backToTarget, "H3");
  // T3 -> H3 -> T3. H3 has a key, so the cause is the loop, reported at H3, whose link closes it.
  CascadeThrough(*loopHop, "T3");
  loopHop->SetSecretKey(NewKey());

  // T4 -> H4 -> G4 -> H4: a loop among the hops that never reaches T4 again.
  const auto loopTarget = book.Add("T4", "127.0.0.2", 5650);
  const auto h4 = book.Add("H4", "127.0.0.3", port);
  const auto g4 = book.Add("G4", "127.0.0.3", port);
  CascadeThrough(*loopTarget, "H4");
  CascadeThrough(*h4, "G4");
  CascadeThrough(*g4, "H4");
  h4->SetSecretKey(NewKey());
  g4->SetSecretKey(NewKey());

  const struct {
    const char* name;
    ConnectionPtr target;
    RouteFailure failure;
    const char* failedAt;
  } cases[] = {
      {"hop without a key", noKeyTarget, RouteFailure::kHopWithoutKey, "H1"},
      {"missing cascade host", missingTarget, RouteFailure::kMissingHop, "T2"},
      {"chain back to the target", backToTarget, RouteFailure::kLoop, "H3"},
      {"loop among the hops", loopTarget, RouteFailure::kLoop, "G4"},
  };
  // For each case, planning fails with the expected cause and entry. OpenServerSession returns
  // false and leaves the stream closed. StartFeatureSession throws a connection failure carrying
  // the text "MakeConnection".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlannedRoute route = PlanRoute(*c.target, environment);
    EXPECT_EQ(route.failure, c.failure);
    EXPECT_EQ(route.failedAt, c.failedAt);
    TcpStream client;
    EXPECT_FALSE(OpenServerSession(*c.target, client, environment));
    EXPECT_FALSE(client.IsOpen());
    try {
      StartFeatureSession(*c.target, client, environment, SessionCode::kFileTransfer);
      ADD_FAILURE() << "opened";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::kConnectionFailed);
      EXPECT_STREQ(error.what(), "MakeConnection");
    }
  }
  // The hop entries point at this listener, so any connection attempt would have been accepted;
  // the short accept throwing shows none was made.
  EXPECT_THROW(listener.Accept(50ms), Error);  // nothing ever connected
}

TEST_F(ServerRouteTest, ShowingARouteMarksHopsThatNeedALogon) {
  const auto target = book.Add("T", "127.0.0.2", 5650);
  const auto near = book.Add("N", "127.0.0.4", 5652);
  const auto far = book.Add("F", "127.0.0.3", 5651);
  CascadeThrough(*target, "F");
  CascadeThrough(*far, "N");
  far->SetSecretKey(NewKey());

  const PlannedRoute route = PlanRoute(*target, environment, /*requireKeys=*/false);
  ASSERT_TRUE(route.Ok());
  ASSERT_EQ(route.hops.size(), 3u);
  EXPECT_EQ(route.hops[0].internalId, "T");
  EXPECT_FALSE(route.hops[1].needsLogon);  // F has a key
  EXPECT_TRUE(route.hops[2].needsLogon);   // N has none
  EXPECT_EQ(route.host, "127.0.0.4");
  EXPECT_EQ(route.port, 5652);
}

TEST_F(ServerRouteTest, FeatureSessionsSendTheCodeAndTheConnectionId) {
  platform::TcpListener listener;
  listener.Listen("127.0.0.2", 0);
  const auto target = book.Add("T", "127.0.0.2", listener.Port());
  const SessionKeyHandle key = NewKey();
  target->SetSecretKey(key);

  // 8 bytes of direct prologue, then 4 for the session code (5 for file transfer, as the expected
  // bytes show), then 7 for "{C-T}\r\n".
  auto captured = Capture(listener, 8 + 4 + 7);
  TcpStream client;
  const FeatureSession session =
      StartFeatureSession(*target, client, environment, SessionCode::kFileTransfer);
  // The session hands back the target's own key and connection ID.
  EXPECT_EQ(session.key, key);
  EXPECT_EQ(session.connectionId, "{C-T}");
  EXPECT_EQ(captured.get(), Join({Integer(1), Integer(2), Integer(5), Text("{C-T}\r\n")}));

  // The logon continues differently: no connection ID line after its code.
  auto logon = Capture(listener, 12);
  TcpStream logonClient;
  StartFeatureSession(*target, logonClient, environment, SessionCode::kLogon);
  EXPECT_EQ(logon.get(), Join({Integer(1), Integer(2), Integer(3)}));
  // Sending afterwards checks that the logon stream is still open.
  SendInteger(logonClient, 0);  // the stream stays usable for the logon's own messages
}

}  // namespace
}  // namespace qrv
