// Input events byte for byte, and the negotiation records of screen sessions.
#include <gtest/gtest.h>

#include <vector>

#include "core/addressbook/connection.h"
#include "core/screen/render.h"
#include "core/screen/render_event.h"
#include "core/screen/render_params.h"
#include "core/screen/virtual_keys.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using test::HexBytes;

// Copies EventBytes' result into a vector, so it can be compared with HexBytes.
std::vector<std::uint8_t> Bytes(const TQRVEvent& event) {
  const auto bytes = EventBytes(event);
  return {bytes.begin(), bytes.end()};
}

struct EventCase {
  const char* what;
  TQRVEvent event;
  const char* hex;
};

// Each event is five little-endian 32-bit words, with the event type first. Negative values are
// two's complement: wheel -120 is 88ffffff, and kEntireDesktop is ffffffff. For the mouse case, x
// 32768 is 00800000 and y 32767 is ff7f0000. For the CPU case, the frame rate 25 (0x19) goes in
// the second word and the level 2 in the last.
TEST(RenderEventTest, EveryEventTypeHasItsTwentyBytes) {
  const EventCase cases[] = {
      {"mouse left down at the centre", MouseEvent(kMouseLeftDown, 32768, 32767),
       "01000000 00000000 00800000 ff7f0000 02800000"},
      {"key press of Delete (extended)", KeyEvent(kVkDelete, kKeyPressExtended),
       "02000000 2e000000 00000000 00000000 01000000"},
      {"key release of A", KeyEvent('A', kKeyRelease),
       "02000000 41000000 00000000 00000000 02000000"},
      {"colour depth 16 bits", ControlEvent(kEventColorDepth, 16),
       "03000000 00000000 00000000 00000000 10000000"},
      {"full picture", ControlEvent(kEventFullPicture),
       "04000000 00000000 00000000 00000000 00000000"},
      {"CPU level 2 at 25 frames", ControlEvent(kEventCpuUsage, 2, 25),
       "05000000 19000000 00000000 00000000 02000000"},
      {"wheel one notch down", ControlEvent(kEventWheel, -120),
       "06000000 00000000 00000000 00000000 88ffffff"},
      {"flags with overlay", ControlEvent(kEventFlags, 0x49),
       "07000000 00000000 00000000 00000000 49000000"},
      {"Ctrl+Alt+Del", ControlEvent(kEventCtrlAltDel),
       "08000000 00000000 00000000 00000000 00000000"},
      {"economy cache mode", ControlEvent(kEventCacheMode, 1),
       "0a000000 00000000 00000000 00000000 01000000"},
      {"entire desktop", ControlEvent(kEventSelectMonitor, kEntireDesktop),
       "0b000000 00000000 00000000 00000000 ffffffff"},
  };
  for (const EventCase& c : cases) {
    EXPECT_EQ(Bytes(c.event), HexBytes(c.hex)) << c.what;
    const auto bytes = EventBytes(c.event);
    // Each case must also read back to an equal event, so writing and reading agree field for
    // field.
    EXPECT_EQ(ReadEvent(bytes), c.event) << c.what;
  }
}

// ReadEvents consumes whole 20-byte events in order. The extra byte makes 41 bytes, and the
// trailing partial event is dropped rather than read as garbage.
TEST(RenderEventTest, ABlockReadsAsWholeEventsInOrder) {
  std::vector<std::uint8_t> block;
  AppendEvent(block, KeyEvent('Q', kKeyPress));
  AppendEvent(block, KeyEvent('Q', kKeyRelease));
  block.push_back(0x01);  // a cut-off event is not read
  const std::vector<TQRVEvent> events = ReadEvents(block);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], KeyEvent('Q', kKeyPress));
  EXPECT_EQ(events[1], KeyEvent('Q', kKeyRelease));
}

TEST(RenderEventTest, CtrlAltF12IsSixKeyEventsInOneBlock) {
  TRender render(4, 4, PixelFormat::k24Bit);
  // Keys are pressed in the order given and then released in that same order, not reversed.
  // Presses have flags 0 and releases flags 2, all in one taken block.
  render.SendKeyCombination({kVkControl, kVkMenu, kVkF12});
  const std::vector<TQRVEvent> events = ReadEvents(render.TakeEvents());
  const std::vector<TQRVEvent> expected = {
      KeyEvent(kVkControl, 0), KeyEvent(kVkMenu, 0), KeyEvent(kVkF12, 0),
      KeyEvent(kVkControl, 2), KeyEvent(kVkMenu, 2), KeyEvent(kVkF12, 2),
  };
  EXPECT_EQ(events, expected);
  // kVkControl travels as 0x11 in the second word.
  EXPECT_EQ(HexBytes("02000000 11000000 00000000 00000000 00000000"), Bytes(events[0]));
}

// The 24-byte layout has colorBits (1 byte), cpuUsage, fps and flags (4 each), cacheMode and
// always1 (1 each), width and height (4 each), and overlay (1). That sums to 24. Width 1920 =
// 0x780 gives 80070000, and height 1080 = 0x438 gives 38040000.
TEST(RenderParamsTest, TheTwentyFourBytesCarryEveryField) {
  TRenderParams params;
  params.colorBits = 16;
  params.cpuUsage = 3;
  params.fps = 25;
  params.flags = 0x0000004B;
  params.cacheMode = 1;
  params.always1 = 1;
  params.serverWidth = 1920;
  params.serverHeight = 1080;
  params.overlay = 1;
  const auto bytes = WriteRenderParams(params);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            HexBytes("10 03000000 19000000 4b000000 01 01 80070000 38040000 01"));
  EXPECT_EQ(ReadRenderParams(bytes), params);
}

// Bytes 0 to 14 are rebuilt from the settings, while bytes 15 to 23 (width, height, overlay) are
// copied from the server. The server's 0xff in always1 becomes 01. kDevice travels as 15 (0x0f). A
// cacheMode of 0x101 sends only its low byte, 01.
TEST(RenderParamsTest, TheAnswerKeepsTheServersBytesFifteenToTwentyThree) {
  // What a server sends: its own bytes in the viewer's part too, which the answer replaces.
  const auto fromServer = HexBytes("aa bbbbbbbb cccccccc dddddddd ee ff 00050000 00040000 07");
  RenderSettings settings;
  settings.colorFormat = PixelFormat::kDevice;  // travels as 15 bits
  settings.cpuUsage = 2;
  settings.fps = 12;
  settings.flags = 0x21;
  settings.cacheMode = 0x101;  // only the low byte travels
  const auto answer =
      AnswerRenderParams(std::span<const std::uint8_t, kRenderParamsSize>(fromServer), settings);
  EXPECT_EQ(std::vector<std::uint8_t>(answer.begin(), answer.end()),
            HexBytes("0f 02000000 0c000000 21000000 01 01 00050000 00040000 07"));
}

// The six integers are the depth, CPU level, frame rate, flags, cache mode and a constant 1.
// Depths 1, 4 and 8 all go as 8. Depths 15, 16 and 24 keep their own value. Device, 32-bit and
// custom go as 15.
TEST(RenderParamsTest, LegacyNegotiationSendsSixIntegersWithTheDecidedDepths) {
  struct Case {
    PixelFormat format;
    std::int32_t bits;
  };
  const Case cases[] = {
      {PixelFormat::k1Bit, 8},    {PixelFormat::k4Bit, 8},   {PixelFormat::k8Bit, 8},
      {PixelFormat::k15Bit, 15},  {PixelFormat::k16Bit, 16}, {PixelFormat::k24Bit, 24},
      {PixelFormat::kDevice, 15}, {PixelFormat::k32Bit, 15}, {PixelFormat::kCustom, 15},
  };
  for (const Case& c : cases) {
    RenderSettings settings;
    settings.colorFormat = c.format;
    settings.cpuUsage = 1;
    settings.fps = 10;
    settings.flags = 0x41;
    settings.cacheMode = 1;
    const std::array<std::int32_t, 6> expected = {c.bits, 1, 10, 0x41, 1, 1};
    EXPECT_EQ(LegacyNegotiation(settings), expected) << static_cast<int>(c.format);
  }
}

// Mode 0 asks for 2, or 1 with full control. Mode 1 always asks for 2, and mode 2 always asks for
// 1.
TEST(RenderParamsTest, LegacyCursorRequestAsksForCursorRecordsWhereTheyAreDrawnLocally) {
  struct Case {
    int mode;
    bool fullControl;
    std::int32_t request;
  };
  const Case cases[] = {{0, false, 2}, {0, true, 1},  {1, true, 2},
                        {1, false, 2}, {2, false, 1}, {2, true, 1}};
  for (const Case& c : cases) {
    RenderSettings settings;
    settings.remoteCursorMode = c.mode;
    settings.fullControl = c.fullControl;
    EXPECT_EQ(LegacyCursorRequest(settings), c.request) << c.mode << " " << c.fullControl;
  }
}

}  // namespace
}  // namespace qrv
