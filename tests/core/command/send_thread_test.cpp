// The send session on an in-memory stream: how it reads the server's zeros and reply in
// pieces, and how it fails on broken or hostile answers (the whole exchange is checked
// against typed-in bytes in command_transcript_test.cpp).
#include "core/session/send_thread.h"

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "core/base/error.h"
#include "core/session/command_message.h"
#include "core/session/command_messages.h"
#include "core/wire/memory_byte_stream.h"
#include "core/wire/wire_units.h"
#include "support/error_kind.h"

namespace qrv {
namespace {

using test::Concat;
using test::HexBytes;
using test::Int;

class SendThreadTest : public ::testing::Test {
 protected:
  std::unique_ptr<TSendThread> Thread(std::vector<std::uint8_t> request) {
    return std::make_unique<TSendThread>(record_, std::move(request), 5650, route_);
  }

  const SessionKeyHandle key_ = test::FixedAesKey();
  const ConnectionPtr record_ = test::RecordWithKey(key_);
  NoConnections lookup_;
  platform::AnsiCodePage codePage_;
  RouteEnvironment route_{lookup_, codePage_};
};

TEST_F(SendThreadTest, TakesThePackedReplyAfterTheZeros) {
  auto thread = Thread(EncodeCommand(WriteKeepAliveRequest()));
  const auto reply = HexBytes("08000000 FFFE 3500 0D000A00");
  MemoryByteStream stream(Concat({Int(0), Int(7), Int(1), test::PackedBlock(key_, reply)}));
  stream.SetMaxChunk(3);
  thread->Converse(stream);
  EXPECT_FALSE(thread->bError);
  ASSERT_TRUE(thread->bDataExists);
  EXPECT_EQ(std::vector<std::uint8_t>(thread->ReceivedData.Bytes().begin(),
                                      thread->ReceivedData.Bytes().end()),
            reply);
}

TEST_F(SendThreadTest, FailsOnBrokenOrHostileAnswers) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> input;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"the server closes while the console waits", Concat({Int(0), Int(0)}),
       ErrorKind::kConnectionClosed},
      {"a reply block that does not decrypt",
       Concat({Int(1), Int(1), Int(5), HexBytes("0102030405")}), ErrorKind::kCryptoError},
      {"a block longer than any reply", Concat({Int(1), Int(1), Int(0x7FFFFFFF)}),
       ErrorKind::kProtocolError},
      {"a negative block length", Concat({Int(1), Int(1), Int(-5)}), ErrorKind::kProtocolError},
  };
  for (const Case& c : cases) {
    auto thread = Thread(EncodeCommand(WriteKeepAliveRequest()));
    MemoryByteStream stream(c.input);
    EXPECT_EQ(test::ErrorKindOf([&] { thread->Converse(stream); }), c.kind) << c.what;
    EXPECT_TRUE(thread->bError) << c.what;
    EXPECT_FALSE(thread->bDataExists) << c.what;
  }
}

TEST_F(SendThreadTest, AReplyThatInflatesBeyondTheLimitIsRefused) {
  // A few hundred kilobytes on the wire that would inflate to more than any reply may hold.
  const std::vector<std::uint8_t> bomb(kMaxCommandMessage + 1, 0);
  auto thread = Thread(EncodeCommand(WriteKeepAliveRequest()));
  MemoryByteStream stream(Concat({Int(1), Int(1), test::PackedBlock(key_, bomb)}));
  EXPECT_EQ(test::ErrorKindOf([&] { thread->Converse(stream); }), ErrorKind::kProtocolError);
  EXPECT_TRUE(thread->bError);
  EXPECT_FALSE(thread->bDataExists);
}

// The session code and the ID line go out before the request is packed; a revoked key then
// fails the packing, and nothing more is sent.
TEST_F(SendThreadTest, ARevokedKeySendsTheCodeAndTheIdLineThenNothing) {
  auto thread = Thread(EncodeCommand(WriteKeepAliveRequest()));
  key_->Revoke();
  MemoryByteStream stream(Concat({Int(1), Int(-1)}));
  EXPECT_EQ(test::ErrorKindOf([&] { thread->Converse(stream); }), ErrorKind::kCryptoError);
  EXPECT_TRUE(thread->bError);
  const std::string idLine = std::string(test::kTestConnectionId) + "\r\n";
  EXPECT_EQ(stream.Output(),
            Concat({Int(2), std::vector<std::uint8_t>(idLine.begin(), idLine.end())}));
}

TEST_F(SendThreadTest, AnEmptyRequestOrNoRouteEndsWithError) {
  auto empty = Thread({});
  empty->Run();
  EXPECT_TRUE(empty->bError);
  // A cascade whose hop is not in the address book cannot be routed: nothing is connected.
  record_->Edit([&](ConnectionSettings& settings) {
    settings.SetUseCascadeConnect(true);
    settings.FCascadeHost = "{no-such-entry}";
  });
  auto unrouted = Thread(EncodeCommand(WriteKeepAliveRequest()));
  unrouted->Run();
  EXPECT_TRUE(unrouted->bError);
  EXPECT_EQ(unrouted->FErrorKind, ErrorKind::kConnectionFailed);
}

}  // namespace
}  // namespace qrv
