// Malformed update blocks: each bad length, size or picture a server could send ends the
// block with a protocol error (the session then ends with error 4) before anything is read
// out of bounds or allocated beyond the limits. Run under AddressSanitizer as well.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/base/error.h"
#include "decoder_fixture.h"

namespace qrv {
namespace {

using namespace test;

// Small limits, so that every limit is reached with small fixtures.
DecoderOptions SmallLimits() {
  // The limits are chosen so the cases below land just over them. Surface bytes of 64 * 48 * 4 =
  // 12288 admit a 64 x 48 screen exactly. Cache bytes of 6144 are counted at 2 * 4 bytes per
  // window pixel: one 16 x 16 window costs 2048, so three fill the cache.
  DecoderOptions options;
  options.limits.maxSurfaceSide = 64;
  options.limits.maxSurfaceBytes = 64 * 48 * 4;
  options.limits.maxCachedWindows = 3;
  options.limits.maxCacheBytes = 2 * 4 * 16 * 16 * 3;  // three 16 x 16 windows
  options.limits.maxCursorSide = 16;
  return options;
}

// One malformed block. The block is built lazily by its function, and reason must appear somewhere
// in the error's what() text rather than match it whole.
struct MalformedCase {
  const char* name;
  const char* reason;  // part of the error's text
  std::function<std::vector<std::uint8_t>()> block;
};

// Only ever used to shorten, so the result is the first size bytes of the block.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// A 4 x 4 picture at the origin whose server size equals the fixture's, so no resize happens
// before the payload is checked. dataLength is set by hand so that it can disagree with the
// payload actually appended.
RecordFields PictureHeader(std::uint32_t dataLength) {
  RecordFields record;
  record.type = kPicture;
  record.right = record.bottom = 4;
  record.serverWidth = DecoderFixture::kWidth;
  record.serverHeight = DecoderFixture::kHeight;
  record.dataLength = dataLength;
  return record;
}

// With the length reset, AppendRecord is left to state it from the payload. The fault then lies
// only in what the payload holds.
std::vector<std::uint8_t> PictureOf(const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> block;
  RecordFields record = PictureHeader(0);
  record.dataLength.reset();
  AppendRecord(block, record, payload);
  return block;
}

// A solid grey fill whose record claims the given server screen size. This lets the screen-size
// checks be reached with a tiny payload.
std::vector<std::uint8_t> Solid(const Rect& rect, std::uint16_t width, std::uint16_t height) {
  std::vector<std::uint8_t> block;
  AddSolid(block, rect, 0x808080, {.serverWidth = width, .serverHeight = height});
  return block;
}

// count created records with ids 0, 1, … all sharing the same rectangle.
std::vector<std::uint8_t> Windows(int count, const Rect& rect) {
  std::vector<std::uint8_t> block;
  for (int i = 0; i < count; ++i)
    AddWindow(block, kCreated, i, rect);
  return block;
}

std::vector<std::uint8_t> CursorOf(const CursorFields& fields) {
  std::vector<std::uint8_t> block;
  AddCursor(block, fields);
  return block;
}

// The int32 extremes give edges whose difference, right - left, overflows 32 bits.
std::vector<MalformedCase> Cases() {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  return {
      {"a header cut short", "bytes left",
       [] {
         // 35 bytes leave one window record with its header incomplete.
         return Cut(Windows(1, {0, 0, 2, 2}), 35);
       }},
      {"bytes after the last record", "bytes left",
       [] {
         auto block = Windows(1, {0, 0, 2, 2});
         block.push_back(0);
         return block;
       }},
      {"a picture longer than the block", "payload bytes",
       [] {
         std::vector<std::uint8_t> block;
         // The header claims 10 payload bytes while only 3 follow.
         AppendRecord(block, PictureHeader(10), {1, 2, 3});
         return block;
       }},
      {"a picture of 4 GiB", "payload bytes",
       [] {
         std::vector<std::uint8_t> block;
         // The largest 32-bit length must give the same error as the short case. The length is
         // therefore compared with the bytes left before anything is sized from it.
         AppendRecord(block, PictureHeader(0xFFFFFFFF), {1, 2, 3});
         return block;
       }},
      {"a cursor shape longer than the block", "payload bytes",
       [] { return Cut(CursorOf({.size = 2, .shape = SolidBmp(2, 2, 0)}), 36 + 10); }},
      {"a picture that is not zlib", "zlib",
       [] {
         // Nine bytes that do not form a zlib stream.
         return PictureOf({1, 2, 3, 4, 5, 6, 7, 8, 9});
       }},
      {"a picture that is not a bitmap file", "signature",
       [] { return PictureOf(Zlib(std::vector<std::uint8_t>(100, 'x'))); }},
      {"a picture cut short", "pixel rows are cut short",
       [] {
         // The zlib stream is valid, but the bitmap inside it lacks its last 3 bytes of pixel
         // data.
         auto file = SolidBmp(4, 4, 0);
         return PictureOf(Zlib(Cut(file, file.size() - 3)));
       }},
      {"a picture larger than its screen's bytes", "inflates to more than",
       [] {
         // 80 * 48 * 4 = 15360 bytes inflated, against 32 * 24 * 4 = 3072 for the fixture's
         // screen.
         BmpFields big;  // 80 x 48 x 4 bytes: more than a 32 x 24 screen holds
         big.width = 80;
         big.height = 48;
         big.bits = 32;
         big.pixels.assign(80 * 48, 0);
         return PictureOf(Zlib(MakeBmp(big)));
       }},
      {"a picture wider than any screen", "too large",
       [] {
         // One 1-bit row of 65 pixels is only 9 bytes, padded to 12. The width alone exceeds
         // maxSurfaceSide of 64.
         BmpFields wide;  // a few bytes at 1 bit, but 65 pixels wide
         wide.width = 65;
         wide.bits = 1;
         wide.palette = {0, 0xFFFFFF};
         wide.pixels.assign(65, 1);
         return PictureOf(Zlib(MakeBmp(wide)));
       }},
      {"a screen of no width", "server screen",
       [] {
         // A zero width is rejected rather than producing an empty surface.
         return Solid({0, 0, 2, 2}, 0, 24);
       }},
      {"a screen wider than allowed", "server screen",
       [] {
         // One more than maxSurfaceSide.
         return Solid({0, 0, 2, 2}, 65, 24);
       }},
      {"a screen of more bytes than allowed", "server screen",
       [] {
         // Each side is within 64, but 64 * 64 * 4 = 16384 bytes exceeds the 12288 limit.
         return Solid({0, 0, 2, 2}, 64, 64);
       }},
      {"a reset to a screen of no height", "server screen",
       [] {
         std::vector<std::uint8_t> block;
         // The third argument is the colour format, as in the reset tests.
         AddReset(block, 32, 0, 6);
         return block;
       }},
      {"a reset to a screen taller than allowed", "server screen",
       [] {
         std::vector<std::uint8_t> block;
         AddReset(block, 32, 65, 6);
         return block;
       }},
      {"a window wider than any screen", "cached window",
       [] {
         // From -10 to 55 is 65 wide, one over maxSurfaceSide, although the on-screen part is only
         // 55 wide.
         return Windows(1, {-10, 0, 55, 2});
       }},
      {"a window as far apart as edges go", "cached window",
       [=] {
         // [=] copies kMin and kMax into the lambda. The width kMax - kMin does not fit an int32.
         return Windows(1, {kMin, 0, kMax, 2});
       }},
      {"one window more than allowed", "cached windows",
       [] {
         // The fourth window exceeds maxCachedWindows of 3.
         return Windows(4, {0, 0, 2, 2});
       }},
      {"windows beyond the cache's bytes", "MiB",
       [] {
         // A 16 x 25 window costs 2 * 4 * 400 = 3200 bytes. The first fits, but the second brings
         // the total to 6400, over 6144.
         return Windows(2, {0, 0, 16, 25});
       }},
      {"a window moved to a size beyond the cache's bytes", "MiB",
       [] {
         // Three 16 x 16 windows fill 6144 exactly. Growing one to 16 x 17 adds 2 * 4 * 16 = 128
         // bytes.
         auto block = Windows(3, {0, 0, 16, 16});
         AddWindow(block, kMoved, 1, {0, 0, 16, 17});
         return block;
       }},
      {"a cursor box larger than allowed", "cursor box", [] { return CursorOf({.size = 17}); }},
      {"a cursor box off any screen", "off any screen",
       [=] {
         // A move-only cursor record with no payload, so the failure can only come from its box
         // edges.
         std::vector<std::uint8_t> block;
         RecordFields record;
         record.type = kCursor;
         record.serverWidth = kCursorMoveOnly;
         record.flags = 4;
         record.left = kMin;
         record.right = kMax;  // right - left does not fit an edge
         AppendRecord(block, record);
         return block;
       }},
      {"a cursor shape larger than allowed", "too large",
       [] { return CursorOf({.size = 16, .shape = SolidBmp(17, 2, 0)}); }},
      {"a cursor without its shape", "too short", [] { return CursorOf({.size = 16}); }},
      {"a cursor shape that is not a bitmap file", "signature",
       [] { return CursorOf({.size = 16, .shape = std::vector<std::uint8_t>(64, 'x')}); }},
  };
}

// Each case gets a fresh fixture. Only qrv's Error is caught, so any other exception fails the
// test outright.
TEST(UpdateDecoderMalformedTest, EndsTheBlockWithAProtocolError) {
  for (const MalformedCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    DecoderFixture f(SmallLimits());
    const std::vector<std::uint8_t> block = c.block();
    try {
      f.Apply(block);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::kProtocolError);
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    // Checked after every case, thrown or not: the failing block must not have grown the surface
    // or the cache past the limits partway.
    EXPECT_LE(f.Surface().ByteSize(), SmallLimits().limits.maxSurfaceBytes);
    EXPECT_LE(f.decoder.Cache().Bytes(), SmallLimits().limits.maxCacheBytes);
  }
}

// Records before a fault are not rolled back when the block throws.
TEST(UpdateDecoderMalformedTest, WhatCameBeforeTheFaultStaysDrawn) {
  DecoderFixture f;
  std::vector<std::uint8_t> block;
  AddSolid(block, {0, 0, 4, 4}, 0xFF0000);
  // Ten zero bytes start another record that ends before its header does.
  block.resize(block.size() + 10, 0);  // a record header cut short
  EXPECT_THROW(f.Apply(block), Error);
  EXPECT_TRUE(f.Filled({0, 0, 4, 4}, 0xFF0000));
}

// Every quantity sits exactly at its limit: a 64 x 48 surface of 12288 bytes, three 16 x 16
// windows of 6144 cache bytes, and a 16 x 16 cursor. A check of > rather than >= would fail here.
TEST(UpdateDecoderMalformedTest, SizesAtTheLimitsAreAccepted) {
  DecoderFixture f(SmallLimits());
  std::vector<std::uint8_t> block = Solid({0, 0, 64, 48}, 64, 48);
  std::vector<std::uint8_t> windows = Windows(3, {0, 0, 16, 16});
  block.insert(block.end(), windows.begin(), windows.end());
  AddCursor(block, {.size = 16, .shape = SolidBmp(16, 16, 0)});
  EXPECT_NO_THROW(f.Apply(block));
  EXPECT_EQ(f.Surface().Width(), 64);
  EXPECT_EQ(f.decoder.Cache().Size(), 3u);
  EXPECT_TRUE(f.render.FCursorBMP.has_value());
}

}  // namespace
}  // namespace qrv
