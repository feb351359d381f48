// Bitmap files: every depth and header form decoded to 32-bit colour, files typed in from the
// layout read and written byte for byte, and each kind of damaged file rejected.
#include "core/screen/bitmap_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/base/error.h"
#include "screen_fixtures.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using test::BmpFields;
using test::HexBytes;
using test::MakeBmp;

// Copies the pixels as one 32-bit value per pixel, taking ByteSize() / 4 values in the order the
// bitmap stores them. A 2 x 2 bitmap of 16 bytes gives four values.
std::vector<std::uint32_t> PixelsOf(const Bitmap& bitmap) {
  return {bitmap.Data(), bitmap.Data() + bitmap.ByteSize() / 4};
}

// Opaque colours from 0xRRGGBB values.
std::vector<std::uint32_t> Opaque(std::vector<std::uint32_t> rgb) {
  // The vector is taken by value, so adding kOpaqueAlpha changes only this copy and leaves the
  // caller's list as written.
  for (auto& value : rgb)
    value |= kOpaqueAlpha;
  return rgb;
}

// One decode case: the fields MakeBmp turns into a file, the colours the decoder must produce, and
// the PixelFormat it must report.
struct DepthCase {
  const char* name;
  BmpFields fields;
  std::vector<std::uint32_t> expected;  // 0xRRGGBB, top row first
  PixelFormat format;
};

// Any field this function does not set, such as headerSize, planes, gap or pixelOffset, keeps its
// BmpFields default. For coloursUsed, two colours at 8 bits give 2 < 256, so it becomes 2. Two
// colours at 1 bit give 2 < 2, which is false, so it stays at its default.
BmpFields Fields(std::int32_t width, std::int32_t height, std::uint16_t bits,
                 std::vector<std::uint32_t> pixels, std::vector<std::uint32_t> palette = {},
                 std::uint32_t compression = 0, std::vector<std::uint32_t> masks = {}) {
  BmpFields fields;
  fields.width = width;
  fields.height = height;
  fields.bits = bits;
  fields.pixels = std::move(pixels);
  // A short colour table says how long it is, as writers do.
  if (!palette.empty() && bits <= 8 && palette.size() < (1u << bits))
    fields.coloursUsed = static_cast<std::uint32_t>(palette.size());
  fields.palette = std::move(palette);
  fields.compression = compression;
  fields.masks = std::move(masks);
  return fields;
}

std::vector<DepthCase> DepthCases() {
  // The expected colours follow from expanding each field by repeating its top bits. Under 5-6-5,
  // 0x8410 has red 16 of 31, which gives 16 << 3 | 16 >> 2 = 0x84. Its green is 32 of 63, which
  // gives 32 << 2 | 32 >> 4 = 0x82, so the result is 0x848284.
  std::vector<DepthCase> cases = {
      {"1 bit, 9 pixels wide (a padded partial byte)",
       Fields(9, 1, 1, {1, 0, 1, 1, 0, 0, 1, 0, 1}, {0x102030, 0xA0B0C0}),
       {0xA0B0C0, 0x102030, 0xA0B0C0, 0xA0B0C0, 0x102030, 0x102030, 0xA0B0C0, 0x102030, 0xA0B0C0},
       PixelFormat::k1Bit},
      {"4 bits, a table of 3 colours (index 15 is black)",
       Fields(4, 1, 4, {0, 1, 2, 15}, {0x111111, 0x222222, 0x333333}),
       {0x111111, 0x222222, 0x333333, 0x000000},
       PixelFormat::k4Bit},
      {"8 bits, two rows bottom-up",
       Fields(3, 2, 8, {1, 0, 1, 0, 0, 200}, {0x0000FF, 0xFF8000}),
       {0xFF8000, 0x0000FF, 0xFF8000, 0x0000FF, 0x0000FF, 0x000000},
       PixelFormat::k8Bit},
      {"16 bits, 5-5-5 without bit fields (top bit ignored)",
       Fields(5, 1, 16, {0x7C00, 0x03E0, 0x001F, 0x4210, 0x8000}),
       {0xFF0000, 0x00FF00, 0x0000FF, 0x848484, 0x000000},
       PixelFormat::k15Bit},
      {"16 bits, 5-6-5 bit fields",
       Fields(4, 1, 16, {0xF800, 0x07E0, 0x001F, 0x8410}, {}, 3, {0xF800, 0x07E0, 0x001F}),
       {0xFF0000, 0x00FF00, 0x0000FF, 0x848284},
       PixelFormat::k16Bit},
      {"16 bits, 4-4-4 bit fields",
       Fields(2, 1, 16, {0x0F00, 0x0A50}, {}, 3, {0x0F00, 0x00F0, 0x000F}),
       {0xFF0000, 0xAA5500},
       PixelFormat::k16Bit},
      {"24 bits, 5 pixels wide (four at a time, then one), two rows",
       Fields(5, 2, 24,
              {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0xF1F2F3, 0xF4F5F6, 0xF7F8F9,
               0xFAFBFC, 0xFDFEFF}),
       {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0xF1F2F3, 0xF4F5F6, 0xF7F8F9, 0xFAFBFC,
        0xFDFEFF},
       PixelFormat::k24Bit},
      {"24 bits, top-down (negative height)",
       Fields(1, -2, 24, {0x112233, 0x445566}),
       {0x112233, 0x445566},
       PixelFormat::k24Bit},
      {"32 bits, the fourth byte ignored",
       Fields(2, 1, 32, {0xAA112233, 0x00445566}),
       {0x112233, 0x445566},
       PixelFormat::k32Bit},
      {"32 bits, 10-10-10 bit fields keep the top 8 bits",
       Fields(1, 1, 32, {0x3FF << 20 | 0x200 << 10 | 0x001}, {}, 3,
              {0x3FF00000, 0x000FFC00, 0x000003FF}),
       {0xFF8000},
       PixelFormat::k32Bit},
  };
  DepthCase core{"core header, 24 bits",
                 Fields(2, 1, 24, {0x123456, 0xABCDEF}),
                 {0x123456, 0xABCDEF},
                 PixelFormat::k24Bit};
  // Fields cannot choose the header form, so the 12-byte core header is set after the fields are
  // built.
  core.fields.headerSize = 12;
  cases.push_back(core);
  DepthCase corePalette{"core header, 8 bits with 3-byte colours",
                        Fields(2, 1, 8, {1, 0}, std::vector<std::uint32_t>(256, 0x111111)),
                        {0x222222, 0x111111},
                        PixelFormat::k8Bit};
  corePalette.fields.headerSize = 12;
  // The table has all 256 entries, so Fields leaves coloursUsed unset. Entry 1 alone is changed,
  // so only index 1 can yield 0x222222.
  corePalette.fields.palette[1] = 0x222222;
  cases.push_back(corePalette);
  DepthCase v5{"124-byte header with its own masks",
               Fields(2, 1, 16, {0xF800, 0x001F}, {}, 3, {0xF800, 0x07E0, 0x001F}),
               {0xFF0000, 0x0000FF},
               PixelFormat::k16Bit};
  // The pixels and masks are those of the 5-6-5 case above, and only the header size differs. A
  // failure here therefore points at reading the larger header.
  v5.fields.headerSize = 124;
  cases.push_back(v5);
  DepthCase gap{"rows after a gap, found by the pixel offset",
                Fields(1, 1, 24, {0x0F0E0D}),
                {0x0F0E0D},
                PixelFormat::k24Bit};
  // With bytes between the headers and the rows, a decoder that assumes the rows follow the
  // headers reads the wrong bytes.
  gap.fields.gap = 10;
  cases.push_back(gap);
  return cases;
}

// A negative height marks a top-down file, yet Height() is compared with its absolute value, so it
// must never be negative.
TEST(BitmapFileTest, DecodesEveryDepthAndHeaderForm) {
  for (const DepthCase& c : DepthCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = MakeBmp(c.fields);
    const Bitmap bitmap = LoadBitmapFile(file);
    EXPECT_EQ(bitmap.Width(), c.fields.width);
    EXPECT_EQ(bitmap.Height(), std::abs(c.fields.height));
    EXPECT_EQ(PixelsOf(bitmap), Opaque(c.expected));
    EXPECT_EQ(bitmap.Format(), c.format);
  }
}

// A 2 x 2 24-bit picture: red, green over blue, white. Rows of 6 bytes padded to 8, the
// bottom row first.
const char* const kGolden24 =
    "424d 46000000 00000000 36000000"                                  // file header
    "28000000 02000000 02000000 0100 1800 00000000 10000000 00000000"  // info header
    "00000000 00000000 00000000"
    "ff0000 ffffff 0000"   // blue, white
    "0000ff 00ff00 0000";  // red, green

// The file is 0x46 = 70 bytes: 14 for the file header, 40 for the info header, and 2 rows of 8.
// Writing the loaded bitmap back at 24 bits must repeat every byte, which fixes bottom-up rows,
// blue-green-red order and zero padding.
TEST(BitmapFileTest, ReadsAndWritesAFileTypedInFromTheLayout) {
  const std::vector<std::uint8_t> file = HexBytes(kGolden24);
  const Bitmap bitmap = LoadBitmapFile(file);
  ASSERT_EQ(bitmap.Width(), 2);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(PixelsOf(bitmap), Opaque({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  EXPECT_EQ(WriteBitmapFile(bitmap, 24), file);
}

// Pixel (1, 0) is never set, and it is written as zeros at every depth.
TEST(BitmapFileTest, WritesTheOtherDepths) {
  Bitmap bitmap(2, 1);
  bitmap.SetPixel(0, 0, OpaqueRgb(0xFF, 0x80, 0x08));
  // 5-6-5: red 31, green 32, blue 1 = 0xfc01; masks after the 40-byte header.
  EXPECT_EQ(WriteBitmapFile(bitmap, 16),
            HexBytes("424d 46000000 00000000 42000000"
                     "28000000 02000000 01000000 0100 1000 03000000 04000000 00000000"
                     "00000000 00000000 00000000"
                     "00f80000 e0070000 1f000000"
                     "01fc 0000"));
  // 5-5-5: red 31, green 16, blue 1 = 0x7e01.
  EXPECT_EQ(WriteBitmapFile(bitmap, 15),
            HexBytes("424d 3a000000 00000000 36000000"
                     "28000000 02000000 01000000 0100 1000 00000000 04000000 00000000"
                     "00000000 00000000 00000000"
                     "017e 0000"));
  // At 32 bits each pixel is blue, green, red, then a zero byte, with no masks, so the rows start
  // at 54 and the file is 54 + 8 = 0x3e bytes.
  EXPECT_EQ(WriteBitmapFile(bitmap, 32),
            HexBytes("424d 3e000000 00000000 36000000"
                     "28000000 02000000 01000000 0100 2000 00000000 08000000 00000000"
                     "00000000 00000000 00000000"
                     "0880ff00 00000000"));
  // These refusals throw std::invalid_argument, not the Error that parsing throws.
  EXPECT_THROW(WriteBitmapFile(bitmap, 8), std::invalid_argument);
  EXPECT_THROW(WriteBitmapFile(Bitmap(), 24), std::invalid_argument);
}

TEST(BitmapFileTest, ColoursThatCameFromADepthSurviveWritingAtThatDepth) {
  // Colours expanded from 5 and 6 bits go back to the same 5 and 6 bits.
  Bitmap bitmap(3, 2);
  // Taking the top bits undoes the expansion. For example, 0x84 >> 3 = 16 expands back to 0x84,
  // and 0x82 >> 2 = 32 expands back to 0x82.
  const std::uint32_t colours[] = {0xFF0000, 0x848284, 0x0000FF, 0x00FF00, 0x000000, 0xFFFFFF};
  for (int i = 0; i < 6; ++i)
    bitmap.SetPixel(i % 3, i / 3, colours[i] | kOpaqueAlpha);
  // Depth 16 writes 5-6-5, so the 6-bit green of 0x848284 must survive too. The comparison
  // includes the alpha bits.
  for (const int bits : {16, 24, 32}) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(PixelsOf(LoadBitmapFile(WriteBitmapFile(bitmap, bits))), PixelsOf(bitmap));
  }
}

// The file is a function, so each case builds its bytes only when the loop reaches it. Cases that
// do not name limits parse with default BitmapLimits.
struct DamageCase {
  const char* name;
  const char* reason;  // part of the error's text, so the case fails where it means to
  std::function<std::vector<std::uint8_t>()> file;
  BitmapLimits limits{};
};

// Two colours make Fields set coloursUsed to 2, so the table holds 8 bytes at offsets 54 to 61.
// Each row of 3 bytes is padded to 4.
BmpFields Valid8() {
  return Fields(3, 2, 8, {0, 1, 0, 1, 0, 1}, {0x000000, 0xFFFFFF});
}

// The fields arrive as a copy, so a case alters one thing in an otherwise valid set without
// touching the caller's fields.
std::vector<std::uint8_t> With(BmpFields fields, const std::function<void(BmpFields&)>& change) {
  change(fields);
  return MakeBmp(fields);
}

// resize also pads with zeros when size exceeds the length, but the cases here pass sizes below
// it.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> file, std::size_t size) {
  file.resize(size);
  return file;
}

// In this set the three masks follow the 40-byte header at offset 54, so cutting at 14 + 40 + 8
// keeps two of them. The width bytes sit at 18..21 and the height bytes at 22..25. In the limits
// cases the third limit caps the pixel count, so 16 x 16 = 256 fails against 255.
std::vector<DamageCase> DamageCases() {
  const BmpFields fields = Fields(1, 1, 16, {0xF800}, {}, 3, {0xF800, 0x07E0, 0x001F});
  return {
      {"shorter than its headers", "too short for its headers",
       [] { return Cut(MakeBmp(Valid8()), 20); }},
      {"no BM signature", "signature",
       [] {
         auto file = MakeBmp(Valid8());
         file[1] = 'A';
         return file;
       }},
      {"an info header of 64 bytes", "unknown info header size",
       [] { return With(Valid8(), [](BmpFields& s) { s.headerSize = 64; }); }},
      {"an info header cut short", "info header is cut short",
       [] { return Cut(With(Valid8(), [](BmpFields& s) { s.headerSize = 124; }), 14 + 100); }},
      {"two planes", "planes", [] { return With(Valid8(), [](BmpFields& s) { s.planes = 2; }); }},
      {"2 bits per pixel", "unsupported depth",
       [] { return With(Valid8(), [](BmpFields& s) { s.bits = 2; }); }},
      {"16 bits in a core header", "unsupported depth",
       [] { return With(Fields(1, 1, 16, {0}), [](BmpFields& s) { s.headerSize = 12; }); }},
      {"run-length compression", "unsupported compression",
       [] { return With(Valid8(), [](BmpFields& s) { s.compression = 1; }); }},
      {"bit fields on 24 bits", "unsupported compression",
       [] {
         return With(Fields(1, 1, 24, {0}), [](BmpFields& s) {
           s.compression = 3;
           s.masks = {0xFF0000, 0xFF00, 0xFF};
         });
       }},
      {"zero width", "empty picture",
       [] { return With(Fields(1, 1, 24, {0}), [](BmpFields& s) { s.width = 0; }); }},
      {"zero height", "empty picture",
       [] {
         return With(Fields(1, 1, 24, {0}), [](BmpFields& s) {
           s.height = 0;
           s.pixels.clear();
         });
       }},
      {"negative width", "empty picture",
       [] {
         auto file = MakeBmp(Fields(1, 1, 24, {0}));
         file[18] = file[19] = file[20] = file[21] = 0xFF;  // width -1
         return file;
       }},
      {"the lowest height there is", "too large",
       [] {
         auto file = MakeBmp(Fields(1, 1, 24, {0}));
         file[22] = file[23] = file[24] = 0;
         // Little-endian 00 00 00 80 is -2^31, whose negation does not fit in 32 bits. It must be
         // reported as too large.
         file[25] = 0x80;  // height -2^31
         return file;
       }},
      {"wider than allowed", "too large",
       [] { return MakeBmp(Fields(17, 1, 8, std::vector<std::uint32_t>(17, 0), {0})); },
       BitmapLimits{16, 16, 256}},
      {"taller than allowed", "too large",
       [] { return MakeBmp(Fields(1, -17, 8, std::vector<std::uint32_t>(17, 0), {0})); },
       BitmapLimits{16, 16, 256}},
      {"more pixels than allowed", "too large",
       [] { return MakeBmp(Fields(16, 16, 8, std::vector<std::uint32_t>(256, 0), {0})); },
       BitmapLimits{16, 16, 255}},
      {"a colour table longer than 1 bit allows", "colour table of 3",
       [] {
         // At 1 bit only 2 entries can be indexed, so a stated table of 3 is refused.
         return With(Fields(1, 1, 1, {0}, {0, 0, 0}), [](BmpFields& s) { s.coloursUsed = 3; });
       }},
      {"a colour table cut short", "colour table is cut short",
       [] {
         // A coloursUsed of 0 leaves the table length to the depth, 256 entries at 8 bits, but
         // only 2 entries are written.
         return With(Fields(1, 1, 8, {0}, {0, 0}), [](BmpFields& s) { s.coloursUsed = 0; });
       }},
      {"the pixel offset inside the colour table", "pixel offset",
       [] { return With(Valid8(), [](BmpFields& s) { s.pixelOffset = 14 + 40 + 4; }); }},
      {"the pixel offset beyond the end", "pixel offset",
       [] { return With(Valid8(), [](BmpFields& s) { s.pixelOffset = 10000; }); }},
      {"the last row cut short by a byte", "pixel rows are cut short",
       [] {
         auto file = MakeBmp(Valid8());
         return Cut(file, file.size() - 1);
       }},
      {"colour masks cut short", "masks are cut short",
       [fields] { return Cut(MakeBmp(fields), 14 + 40 + 8); }},
      {"a mask with a hole", "not contiguous",
       [fields] { return With(fields, [](BmpFields& s) { s.masks[0] = 0xF0F0; }); }},
      {"an empty mask", "empty or not contiguous",
       [fields] { return With(fields, [](BmpFields& s) { s.masks[2] = 0; }); }},
      {"overlapping masks", "overlap",
       [fields] { return With(fields, [](BmpFields& s) { s.masks[1] = 0x0FE0; }); }},
      {"a 16-bit mask wider than the pixel", "wider than the pixel",
       [fields] { return With(fields, [](BmpFields& s) { s.masks[0] = 0x1F0000; }); }},
  };
}

TEST(BitmapFileTest, RejectsEveryKindOfDamage) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = c.file();
    // Any exception other than Error escapes the catch and fails the test. Matching the reason
    // text makes sure each file is refused for its own fault and not an earlier one.
    try {
      (void)ParseBitmapFile(file, c.limits);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::kProtocolError);
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

TEST(BitmapFileTest, AcceptsAPictureAtExactlyItsLimits) {
  // Every pixel is index 1, which maps to white, so the last pixel read below shows the whole
  // picture was decoded.
  const auto file = MakeBmp(Fields(16, 16, 8, std::vector<std::uint32_t>(256, 1), {0, 0xFFFFFF}));
  // Width, height and pixel count each equal their limit exactly, so the limits must be inclusive.
  const Bitmap bitmap = LoadBitmapFile(file, {16, 16, 256});
  EXPECT_EQ(bitmap.Pixel(15, 15), OpaqueRgb(0xFF, 0xFF, 0xFF));
}

}  // namespace
}  // namespace qrv
