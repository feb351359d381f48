// The payloads of the monitor-list, clipboard and thumbnail replies, against bytes typed in
// from their layouts.
#include <gtest/gtest.h>

#include "core/screen/bitmap_file.h"
#include "core/screen/clipboard_data.h"
#include "core/screen/monitor_info.h"
#include "core/screen/thumbnail_reply.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using test::HexBytes;

// One 108-byte record: handle, cbSize 104, rcMonitor, rcWork, dwFlags, then szDevice of 32
// UTF-16 units ("\\.\D1" and zeros).
std::vector<std::uint8_t> MonitorRecord(const char* handle, const char* cbSize, const char* flags) {
  std::string hex = std::string(handle) + cbSize +
                    "00000000 00000000 80070000 38040000"    // 0, 0, 1920, 1080
                    "00000000 00000000 80070000 10040000" +  // 0, 0, 1920, 1040
                    flags +
                    "5C005C002E005C0044003100";
  hex += std::string((32 - 6) * 4, '0');
  return HexBytes(hex);
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MonitorListTest, ReadsRecordsFromTheLayout) {
  // The handle bytes 01 00 01 00 read little-endian as 0x00010001, and cbSize 0x68 is 104. Flags 1
  // marks this record as the primary monitor, while the second record has flags 0.
  const auto first = MonitorRecord("01000100", "68000000", "01000000");
  const auto second = MonitorRecord("02000100", "68000000", "00000000");
  // MonitorRecord pastes the handle, cbSize and flags in as little-endian hex, so a test can put a
  // bad cbSize into an otherwise good record. The padding gives 26 more units of 2 bytes each (52
  // bytes, 104 hex digits). The record is then 4 + 4 + 16 + 16 + 4 + 64 = 108 bytes, which this
  // assertion checks before any count is trusted.
  ASSERT_EQ(first.size(), kMonitorInfoSize);
  const TQRVMonitorArray two = ReadMonitorList(Join(first, second));  // 216 bytes
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].Handle, 0x00010001u);
  EXPECT_EQ(two[0].Info.rcMonitor, (MonitorRect{0, 0, 1920, 1080}));
  EXPECT_EQ(two[0].Info.rcWork, (MonitorRect{0, 0, 1920, 1040}));
  EXPECT_TRUE(two[0].Primary());
  EXPECT_FALSE(two[1].Primary());
  // The zero units that pad the name to 32 do not appear in the name. In C++ the literal
  // "\\\\.\\D1" is the text \\.\D1.
  EXPECT_EQ(two[0].DeviceName(), "\\\\.\\D1");
  // MonitorCaption adds the given word in parentheses only for the primary monitor. The second
  // monitor keeps the bare device name.
  EXPECT_EQ(MonitorCaption(two[0], "primary"), "\\\\.\\D1 (primary)");
  EXPECT_EQ(MonitorCaption(two[1], "primary"), "\\\\.\\D1");
  // The writer gives back the same bytes.
  EXPECT_EQ(WriteMonitorList(two), Join(first, second));
}

TEST(MonitorListTest, ShortTailsAndWrongSizesEndTheList) {
  const auto good = MonitorRecord("01000000", "68000000", "01000000");
  // cbSize 0x6C is 108, the full record length rather than the 104 the reader accepts, so the
  // reader stops at this record.
  const auto wrongSize = MonitorRecord("02000000", "6C000000", "00000000");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    std::size_t count;
  };
  // Each count is the number of records read before the first short or mis-sized one. The reader
  // keeps what it already has instead of failing, so good, wrong, good gives 1: the good record
  // after the bad one is never reached.
  const Case cases[] = {
      {"100 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 100), 0},
      {"nothing", {}, 0},
      {"a record and a short tail", Join(good, std::vector<std::uint8_t>(50, 0xEE)), 1},
      {"a record of the wrong size ends the list", Join(Join(good, wrongSize), good), 1},
      {"a wrong size first", Join(wrongSize, good), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadMonitorList(c.data).size(), c.count) << c.what;
}

TEST(MonitorListTest, AFullDeviceNameHasNoTerminator) {
  TQRVMonitorInfo monitor;
  // Forty characters are cut to 32, which fills the whole 32-unit field and leaves no room for a
  // terminating zero.
  monitor.SetDeviceName(std::string(40, 'M'));
  EXPECT_EQ(monitor.DeviceName(), std::string(32, 'M'));
  // The write and read round trip shows that the reader takes all 32 units as the name when no
  // zero ends it.
  const auto again = ReadMonitorList(WriteMonitorList({monitor}));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].DeviceName(), std::string(32, 'M'));
}

TEST(ClipboardDataTest, TextAndItsEdges) {
  // UTF-8 "é" (C3 A9) becomes the single unit E9 00, so text goes out as UTF-16LE with no
  // byte-order mark.
  EXPECT_EQ(EncodeClipboardText("h\xC3\xA9"), HexBytes("6800E900"));
  // There are two whole UTF-16 units and a stray 0x21, and the decoder drops the unpaired last
  // byte.
  const auto text = DecodeClipboard("text", HexBytes("6800E900 21"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->kind, ClipboardKind::kText);
  EXPECT_EQ(text->text, "h\xC3\xA9") << "an odd last byte is ignored";
  // An empty optional means there is nothing to apply. The kind name is matched exactly, so "Text"
  // is refused just like "rtf".
  EXPECT_FALSE(DecodeClipboard("text", {})) << "an empty block changes nothing";
  EXPECT_FALSE(DecodeClipboard("rtf", HexBytes("6800"))) << "another kind changes nothing";
  EXPECT_FALSE(DecodeClipboard("Text", HexBytes("6800")));
}

// Line ends: CR LF on the wire, LF here; a CR LF already there is not doubled, a lone CR
// stays as it is.
TEST(ClipboardDataTest, LineEndsAreCrLfOnTheWireAndLfHere) {
  const struct {
    const char* local;
    const char* wire;
    const char* readBack;
  } cases[] = {
      {"a\nb", "6100 0D00 0A00 6200", "a\nb"},
      {"\n\n", "0D00 0A00 0D00 0A00", "\n\n"},
      {"a\r\nb", "6100 0D00 0A00 6200", "a\nb"},
      {"a\rb", "6100 0D00 6200", "a\rb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wire);
    // Each case checks both directions. Only the CR LF input reads back differently from how it
    // was given, as a bare LF.
    EXPECT_EQ(EncodeClipboardText(c.local), HexBytes(c.wire));
    const auto text = DecodeClipboard("text", HexBytes(c.wire));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, c.readBack);
  }
}

TEST(ClipboardDataTest, BitmapsGoThroughTheCheckedReader) {
  const Bitmap picture(3, 2, OpaqueRgb(1, 2, 3));
  const auto file = WriteBitmapFile(picture, 24);
  // A 3 by 2 picture in one colour is written as a 24-bit file. Pixel (2, 1) is the last pixel of
  // the last row.
  const auto content = DecodeClipboard("bitmap", file);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->bitmap.Width(), 3);
  EXPECT_EQ(content->bitmap.Pixel(2, 1), OpaqueRgb(1, 2, 3));
  auto truncated = file;
  // Dropping the last four bytes cuts into the pixel rows, and the decoder refuses the file
  // instead of giving back part of a picture.
  truncated.resize(truncated.size() - 4);
  EXPECT_FALSE(DecodeClipboard("bitmap", truncated));
  // Three bytes are far too few for any bitmap header.
  EXPECT_FALSE(DecodeClipboard("bitmap", HexBytes("424D 00")));
}

TEST(ThumbnailReplyTest, WhoAskedAndTheOverlayFlag) {
  const auto file = WriteBitmapFile(Bitmap(96, 72), 24);
  struct Case {
    std::vector<std::string> items;
    bool avatar;
    bool overlay;
  };
  // The overlay flag follows a "1" first item only when the second item is "avatar". With
  // "screen", or with no items at all, both flags are false.
  const Case cases[] = {
      {{"1", "avatar"}, true, true},
      {{"0", "avatar"}, true, false},
      {{"1", "screen"}, false, false},
      {{}, false, false},
  };
  for (const Case& c : cases) {
    const auto reply = ReadThumbnailReply(c.items, file);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->avatar, c.avatar) << testing::PrintToString(c.items);
    EXPECT_EQ(reply->overlayAvailable, c.overlay) << testing::PrintToString(c.items);
    EXPECT_TRUE(FitsThumbnailSize(reply->picture, 96));
    // A 96 by 72 reply fits a size of 96 but not 128, so a reply made for an older size setting
    // can be told apart.
    EXPECT_FALSE(FitsThumbnailSize(reply->picture, 128)) << "the user changed the size meanwhile";
  }
  EXPECT_FALSE(ReadThumbnailReply({"1", "avatar"}, HexBytes("0102")));
  // The file is a valid bitmap, yet its width of 5000 is refused as larger than any thumbnail.
  EXPECT_FALSE(ReadThumbnailReply({"1", "avatar"}, WriteBitmapFile(Bitmap(5000, 1), 24)))
      << "wider than any thumbnail";
}

}  // namespace
}  // namespace qrv
