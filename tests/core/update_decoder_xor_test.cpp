// XOR pictures at every depth a record can carry. The surface keeps 32-bit colour: for 15,
// 16, 24 and 32 bits XOR on the expanded colours equals the expansion of XOR on the server's
// own pixels, bit for bit; for 1, 4 and 8 bits the colours are combined, which is as close as
// the console can come without the palette the server never sends.
#include <gtest/gtest.h>

#include "decoder_fixture.h"

namespace qrv {
namespace {

using namespace test;

// Reference expansions of 5- and 6-bit channels, written out: the top bits repeated below.
std::uint32_t Bits5(std::uint32_t v) {
  return (v << 3) | (v >> 2);
}
std::uint32_t Bits6(std::uint32_t v) {
  return (v << 2) | (v >> 4);
}
std::uint32_t From555(std::uint32_t p) {
  return Bits5(p >> 10 & 31) << 16 | Bits5(p >> 5 & 31) << 8 | Bits5(p & 31);
}
std::uint32_t From565(std::uint32_t p) {
  return Bits5(p >> 11 & 31) << 16 | Bits6(p >> 5 & 63) << 8 | Bits5(p & 31);
}

struct XorCase {
  const char* name;
  std::uint16_t bits;
  std::uint32_t compression;
  std::vector<std::uint32_t> masks;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint32_t> first;   // raw pixel values copied first
  std::vector<std::uint32_t> second;  // raw pixel values XORed over them
  std::vector<std::uint32_t> expected;
};

std::vector<XorCase> Cases() {
  const std::vector<std::uint32_t> words16a = {0x7FFF, 0x1234, 0x0000, 0x5555, 0xFFFF};
  const std::vector<std::uint32_t> words16b = {0x0001, 0x4321, 0x7C1F, 0x2AAA, 0x8421};
  std::vector<std::uint32_t> exact555, exact565;
  for (std::size_t i = 0; i < words16a.size(); ++i) {
    exact555.push_back(From555(words16a[i] ^ words16b[i]));
    exact565.push_back(From565(words16a[i] ^ words16b[i]));
  }
  const std::vector<std::uint32_t> palette = {0x123456, 0xFEDCBA, 0x0F0F0F, 0xA5A5A5};
  return {
      {"1 bit (colours)",
       1,
       0,
       {},
       {palette[0], palette[1]},
       {0, 1, 1},
       {1, 1, 0},
       {palette[0] ^ palette[1], 0, palette[1] ^ palette[0]}},
      {"4 bits (colours)",
       4,
       0,
       {},
       palette,
       {0, 1, 2, 3},
       {3, 1, 0, 2},
       {palette[0] ^ palette[3], 0, palette[2] ^ palette[0], palette[3] ^ palette[2]}},
      {"8 bits (colours)",
       8,
       0,
       {},
       palette,
       {2, 3},
       {1, 2},
       {palette[2] ^ palette[1], palette[3] ^ palette[2]}},
      {"15 bits (exact)", 16, 0, {}, {}, words16a, words16b, exact555},
      {"16 bits (exact)", 16, 3, {0xF800, 0x07E0, 0x001F}, {}, words16a, words16b, exact565},
      {"24 bits (exact)",
       24,
       0,
       {},
       {},
       {0x123456, 0xFFFFFF},
       {0xFF00FF, 0x0F0F0F},
       {0xED34A9, 0xF0F0F0}},
      {"32 bits (exact)",
       32,
       0,
       {},
       {},
       {0xFF123456, 0x00ABCDEF},
       {0x7FFF00FF, 0xFF000000},
       {0xED34A9, 0xABCDEF}},
  };
}

std::vector<std::uint8_t> Picture(const XorCase& c, const std::vector<std::uint32_t>& pixels) {
  BmpFields fields;
  fields.width = static_cast<std::int32_t>(pixels.size());
  fields.bits = c.bits;
  fields.compression = c.compression;
  fields.masks = c.masks;
  fields.palette = c.palette;
  if (c.bits <= 8) fields.coloursUsed = static_cast<std::uint32_t>(c.palette.size());
  fields.pixels = pixels;
  return MakeBmp(fields);
}

TEST(UpdateDecoderXorTest, XorPicturesAtEveryDepth) {
  for (const XorCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    DecoderFixture f;
    const Rect rect{3, 2, 3 + static_cast<std::int32_t>(c.first.size()), 3};
    std::vector<std::uint8_t> block;
    AddPicture(block, rect, Picture(c, c.first));
    AddPicture(block, rect, Picture(c, c.second), {.invert = 1});
    f.Apply(block);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(f.Surface().Pixel(rect.left + static_cast<int>(i), 2), c.expected[i] | kOpaqueAlpha)
          << "pixel " << i;
    }
    EXPECT_EQ(f.Surface().Pixel(rect.left - 1, 2), kBlack);
    EXPECT_EQ(f.Surface().Pixel(rect.right, 2), kBlack);
  }
}

TEST(UpdateDecoderXorTest, AnXorPictureTwiceLeavesThePictureAsItWas) {
  DecoderFixture f;
  const Rect whole{0, 0, DecoderFixture::kWidth, DecoderFixture::kHeight};
  std::vector<std::uint8_t> block, invert;
  AddSolid(block, whole, 0x336699);
  AddSolid(invert, {5, 5, 9, 9}, 0xFFFFFF, {.invert = 1});
  block.insert(block.end(), invert.begin(), invert.end());
  f.Apply(block);
  EXPECT_TRUE(f.Filled({5, 5, 9, 9}, 0xCC9966));
  f.Apply(invert);
  EXPECT_TRUE(f.Filled(whole, 0x336699));
}

}  // namespace
}  // namespace qrv
