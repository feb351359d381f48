// A whole legacy-generation screen session typed in from the layout (negotiation, every kind
// of poll, the end), checked against the messages the console's render thread and the server
// peer write and read.
#include "core/screen/legacy_screen_messages.h"

#include <gtest/gtest.h>

#include "core/screen/render_params.h"
#include "core/wire/block_cipher.h"
#include "core/wire/memory_byte_stream.h"
#include "core/wire/packed_block.h"
#include "support/transcript.h"

namespace qrv {
namespace {

using test::Console;
using test::ConsolePacked;
using test::Server;
using test::ServerEncrypted;
using test::Side;

const test::Transcript kSession = {
    // The size, the console's six integers (16 bits, CPU 1, 10 frames, flags 24h, standard
    // cache, 1), the overlay offered.
    Server("00000400 00000300"),
    Console("00000010 00000001 0000000A 00000024 00000000 00000001"),
    Server("00000001"),
    // Input with events, then without.
    Console("00000002"),
    Server("00000001"),
    ConsolePacked("0102030405"),
    Console("00000002"),
    Server("00000001"),
    Console("00000000"),
    // Pause asked while paused (the server's go-on follows), then while going on.
    Console("00000002"),
    Server("00000002"),
    Console("00000000"),
    Server("00000000"),
    Console("00000002"),
    Server("00000002"),
    Console("00000001"),
    // An update.
    Console("00000002"),
    Server("00000003"),
    ServerEncrypted("AABBCCDD"),
    // The end.
    Console("00000000"),
};

// The polls of kSession in order, with what the console answers.
struct Cycle {
  std::int32_t poll;
  std::vector<std::uint8_t> events;  // input
  bool paused;                       // pause
  std::vector<std::uint8_t> update;  // update: the plain block
};
const std::vector<Cycle> kCycles = {
    {kLegacyPollInput, {1, 2, 3, 4, 5}, false, {}},
    {kLegacyPollInput, {}, false, {}},
    {kLegacyPollPause, {}, true, {}},
    {kLegacyPollPause, {}, false, {}},
    {kLegacyPollUpdate, {}, false, {0xAA, 0xBB, 0xCC, 0xDD}},
};

class LegacyScreenMessagesTest : public ::testing::Test {
 protected:
  const SessionKeyHandle key_ = std::make_shared<SessionKey>(
      SessionCipher::kAes256,
      test::HexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
};

TEST_F(LegacyScreenMessagesTest, TheConsoleHalfOfASession) {
  MemoryByteStream stream(test::BytesFrom(kSession, Side::kServer, key_));
  stream.SetMaxChunk(3);
  RenderSettings settings;
  settings.colorFormat = PixelFormat::k16Bit;
  settings.cpuUsage = 1;
  settings.fps = 10;
  settings.flags = 0x24;
  settings.remoteCursorMode = 1;  // cursor records, drawn by the console

  const LegacyServerSize size = ReceiveLegacyServerSize(stream);
  EXPECT_EQ(size.width, 1024);
  EXPECT_EQ(size.height, 768);
  SendLegacySettings(stream, LegacyNegotiation(settings));
  EXPECT_TRUE(ReceiveLegacyOverlayOffer(stream));
  for (const Cycle& cycle : kCycles) {
    SendLegacyCycle(stream, LegacyCursorRequest(settings));
    ASSERT_EQ(ReceiveLegacyPoll(stream), cycle.poll);
    if (cycle.poll == kLegacyPollInput) {
      SendLegacyEvents(stream, key_, cycle.events);
    } else if (cycle.poll == kLegacyPollPause) {
      SendLegacyPauseState(stream, cycle.paused);
      if (cycle.paused) ReceiveLegacyPauseOver(stream);
    } else {
      ByteBuffer block;
      ReceiveLegacyUpdate(stream, block, 1024);
      ASSERT_TRUE(DecryptBlock(key_, block));
      EXPECT_EQ(std::vector<std::uint8_t>(block.Bytes().begin(), block.Bytes().end()),
                cycle.update);
    }
  }
  SendLegacyCycle(stream, kLegacyEndOfSession);
  EXPECT_EQ(test::Mismatch(kSession, Side::kConsole, key_, stream.Output()), "");
  EXPECT_EQ(stream.UnreadInput(), 0u);
}

TEST_F(LegacyScreenMessagesTest, TheServerHalfOfASession) {
  MemoryByteStream stream(test::BytesFrom(kSession, Side::kConsole, key_));
  stream.SetMaxChunk(3);
  SendLegacyServerSize(stream, {1024, 768});
  EXPECT_EQ(ReceiveLegacySettings(stream), (LegacySettings{16, 1, 10, 0x24, 0, 1}));
  SendLegacyOverlayOffer(stream, true);
  for (const Cycle& cycle : kCycles) {
    ASSERT_EQ(ReceiveLegacyCycle(stream), kLegacyCursorRecords);
    SendLegacyPoll(stream, cycle.poll);
    if (cycle.poll == kLegacyPollInput) {
      ByteBuffer packed = ReceiveLegacyEvents(stream);
      ByteBuffer events;
      if (!packed.Empty()) UnpackBlock(key_, packed, events, 1024);
      EXPECT_EQ(std::vector<std::uint8_t>(events.Bytes().begin(), events.Bytes().end()),
                cycle.events);
    } else if (cycle.poll == kLegacyPollPause) {
      EXPECT_EQ(ReceiveLegacyPauseState(stream), cycle.paused);
      if (cycle.paused) SendLegacyPauseOver(stream);
    } else {
      ByteBuffer block(cycle.update);
      ASSERT_TRUE(EncryptBlock(key_, block));
      SendLegacyUpdate(stream, block);
    }
  }
  EXPECT_EQ(ReceiveLegacyCycle(stream), kLegacyEndOfSession);
  EXPECT_EQ(test::Mismatch(kSession, Side::kServer, key_, stream.Output()), "");
  EXPECT_EQ(stream.UnreadInput(), 0u);
}

TEST_F(LegacyScreenMessagesTest, LongBlocksAreRefusedBeforeTheyAreRead) {
  // An event block longer than any the console sends, and an update beyond the caller's limit.
  MemoryByteStream events(test::HexBytes("00100001"));
  EXPECT_THROW(ReceiveLegacyEvents(events), Error);
  MemoryByteStream update(test::HexBytes("00000401"));
  ByteBuffer block;
  EXPECT_THROW(ReceiveLegacyUpdate(update, block, 1024), Error);
}

}  // namespace
}  // namespace qrv
