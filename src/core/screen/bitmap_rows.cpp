// Row decoders for every depth a bitmap file may have.
#include "core/screen/bitmap_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/base/byte_order.h"

// The row converters run once more for every pixel a server sends, so on x86-64 builds with
// GCC they are also compiled for AVX2 and the loader picks that version where the processor
// has it (twice the vector width of the x86-64 baseline; the 16-bit conversion runs about a
// third faster). Other compilers and targets build the one portable version, and so does a
// ThreadSanitizer build: the loader runs the clones' resolver before the sanitizer's runtime
// is ready, and the instrumented resolver crashes the program at start.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && \
    !defined(__SANITIZE_THREAD__)
#define QRV_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QRV_ROW_CLONES
#endif

namespace qrv {
namespace {

// The low 24 bits of a 0xAARRGGBB pixel, which is the colour without its alpha byte. It strips the
// stray top byte of a packed 24-bit word, and it keeps XOR drawing away from the target's alpha.
constexpr std::uint32_t kColourBits = 0x00FFFFFFu;

// The 5-bit case of ExpandChannel: the value moves to the top of the byte and its top 3 bits
// repeat below it, so 0x1F gives 0xFF and 0x10 gives 0x84. The argument must already be masked to
// 5 bits.
std::uint32_t Expand5(std::uint32_t v) {
  return v << 3 | v >> 2;
}
// The 6-bit case: the top 2 bits repeat below, so 0x3F gives 0xFF and 0x20 gives 0x82.
std::uint32_t Expand6(std::uint32_t v) {
  return v << 2 | v >> 4;
}

}  // namespace

std::uint8_t ExpandChannel(std::uint32_t value, int width) noexcept {
  // An empty mask gives a channel of width 0, which always decodes as 0.
  if (width <= 0) return 0;
  if (width >= 8) return static_cast<std::uint8_t>(value >> (width - 8));
  // Worked example, width 3 and value 5 (101b): top is 0xA0, then 0xA0 | 0x14 gives 0xB4, then
  // 0xB4 | 0x02 gives 0xB6 (10110110b). The shifted copies never exceed the byte, because top is
  // below 256.
  const std::uint32_t top = value << (8 - width);  // the channel in the top bits
  std::uint32_t result = top;
  for (int filled = width; filled < 8; filled += width)
    result |= top >> filled;
  return static_cast<std::uint8_t>(result);
}

// The Kind is chosen once per picture, so DecodeRow only switches per row, not per pixel. The
// usual 16-bit and 32-bit layouts get fixed shifts; other masks get lookup tables (16 bits) or
// per-channel shifts (32 bits).
BitmapRowDecoder::BitmapRowDecoder(const BitmapFileView& picture) : picture_(picture) {
  const auto channel = [](std::uint32_t mask) {
    // Shift is the mask's lowest set bit and width is its number of set bits; this holds only for
    // contiguous masks. For 0x07E0 the shift is 5 and the width is 6.
    return Channel{std::countr_zero(mask), std::popcount(mask)};
  };
  // Converts a whole pixel value through the three masks into 0x00RRGGBB, with no alpha.
  const auto colour = [&](std::uint32_t pixel) {
    const auto part = [&](std::uint32_t mask) {
      const Channel c = channel(mask);
      return std::uint32_t{ExpandChannel((pixel & mask) >> c.shift, c.width)};
    };
    return part(picture.redMask) << 16 | part(picture.greenMask) << 8 | part(picture.blueMask);
  };
  switch (picture.bitsPerPixel) {
    case 1:
      kind_ = Kind::kIndex1;
      break;
    case 4:
      kind_ = Kind::kIndex4;
      break;
    case 8:
      kind_ = Kind::kIndex8;
      break;
    case 16:
      // The 5-5-5 layout, which is also the 16-bit default when the file gives no masks.
      if (picture.redMask == 0x7C00 && picture.greenMask == 0x03E0 && picture.blueMask == 0x1F) {
        kind_ = Kind::kRgb555;
      } else if (picture.redMask == 0xF800 && picture.greenMask == 0x07E0 &&
                 picture.blueMask == 0x1F) {
        kind_ = Kind::kRgb565;
      } else {
        kind_ = Kind::kTable16;
        // colour(i) converts the bits a low byte contributes, and colour(i << 8) converts those of
        // a high byte at the same channel shifts. The full pixel's colour is the OR of the two,
        // because each expanded bit copies a single pixel bit.
        for (std::uint32_t i = 0; i < 256; ++i) {
          low_[i] = colour(i);
          high_[i] = colour(i << 8);
        }
      }
      break;
    case 24:
      kind_ = Kind::kBgr24;
      break;
    default:
      if (picture.redMask == 0xFF0000 && picture.greenMask == 0xFF00 && picture.blueMask == 0xFF) {
        kind_ = Kind::kBgrx32;
      } else {
        kind_ = Kind::kMasked32;
        red_ = channel(picture.redMask);
        green_ = channel(picture.greenMask);
        blue_ = channel(picture.blueMask);
      }
  }
}

QRV_ROW_CLONES void BitmapRowDecoder::DecodeRow(int y, int x, int count,
                                                std::uint32_t* __restrict out) const {
  const std::uint8_t* __restrict row = picture_.Row(y);
  const std::uint32_t* palette = picture_.palette.data();
  switch (kind_) {
    case Kind::kIndex1:
      for (int i = 0; i < count; ++i) {
        const int at = x + i;
        // Most significant bit first: pixel at is bit 7 - (at & 7) of byte at >> 3, so at = 10
        // reads bit 5 of byte 1.
        out[i] = palette[(row[at >> 3] >> (7 - (at & 7))) & 1];
      }
      break;
    case Kind::kIndex4:
      for (int i = 0; i < count; ++i) {
        const int at = x + i;
        // An even pixel is the high nibble and an odd one the low nibble, so at = 3 reads the low
        // nibble of byte 1.
        out[i] = palette[(row[at >> 1] >> ((at & 1) ? 0 : 4)) & 0xF];
      }
      break;
    case Kind::kIndex8:
      row += x;
      for (int i = 0; i < count; ++i)
        out[i] = palette[row[i]];
      break;
    case Kind::kRgb555:
      row += 2 * static_cast<std::size_t>(x);
      for (int i = 0; i < count; ++i) {
        // Bit 15 is outside all three 5-bit fields and is ignored.
        const std::uint32_t p = LoadLittleEndian16(row + 2 * i);
        out[i] = kOpaqueAlpha | Expand5((p >> 10) & 0x1F) << 16 | Expand5((p >> 5) & 0x1F) << 8 |
                 Expand5(p & 0x1F);
      }
      break;
    case Kind::kRgb565:
      row += 2 * static_cast<std::size_t>(x);
      for (int i = 0; i < count; ++i) {
        const std::uint32_t p = LoadLittleEndian16(row + 2 * i);
        out[i] = kOpaqueAlpha | Expand5(p >> 11) << 16 | Expand6((p >> 5) & 0x3F) << 8 |
                 Expand5(p & 0x1F);
      }
      break;
    case Kind::kTable16:
      row += 2 * static_cast<std::size_t>(x);
      for (int i = 0; i < count; ++i)
        out[i] = kOpaqueAlpha | low_[row[2 * i]] | high_[row[2 * i + 1]];
      break;
    case Kind::kBgr24: {
      row += 3 * static_cast<std::size_t>(x);
      int i = 0;
      // Four pixels from three little-endian words: b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3.
      for (; i + 4 <= count; i += 4, row += 12) {
        const std::uint32_t w0 = LoadLittleEndian32(row);
        const std::uint32_t w1 = LoadLittleEndian32(row + 4);
        const std::uint32_t w2 = LoadLittleEndian32(row + 8);
        out[i] = kOpaqueAlpha | (w0 & kColourBits);
        // The top byte of w0 is b1, and the low half of w1 supplies g1 and r1 above it. Likewise
        // w1 >> 16 gives b2 g2 and w2's low byte gives r2. Pixel 0 masks off w0's top byte with
        // kColourBits.
        out[i + 1] = kOpaqueAlpha | w0 >> 24 | (w1 & 0xFFFF) << 8;
        out[i + 2] = kOpaqueAlpha | w1 >> 16 | (w2 & 0xFF) << 16;
        out[i + 3] = kOpaqueAlpha | w2 >> 8;
      }
      // The remaining 0 to 3 pixels are read byte by byte, so no read goes past the last pixel's 3
      // bytes.
      for (; i < count; ++i, row += 3)
        out[i] = OpaqueRgb(row[2], row[1], row[0]);
      break;
    }
    case Kind::kBgrx32:
      row += 4 * static_cast<std::size_t>(x);
      for (int i = 0; i < count; ++i)
        out[i] = kOpaqueAlpha | LoadLittleEndian32(row + 4 * i);
      break;
    case Kind::kMasked32:
      row += 4 * static_cast<std::size_t>(x);
      for (int i = 0; i < count; ++i) {
        const std::uint32_t p = LoadLittleEndian32(row + 4 * i);
        const auto part = [p](const Channel& c) {
          return std::uint32_t{
              ExpandChannel((p >> c.shift) & ((2u << (c.width - 1)) - 1), c.width)};
        };
        out[i] = kOpaqueAlpha | part(red_) << 16 | part(green_) << 8 | part(blue_);
      }
      break;
  }
}

void DrawBitmapFile(const BitmapFileView& picture, Bitmap& target, std::int64_t x, std::int64_t y,
                    RasterOp op) {
  // Clip the picture to the target.
  const std::int64_t left = std::max<std::int64_t>(x, 0);
  const std::int64_t top = std::max<std::int64_t>(y, 0);
  const std::int64_t right = std::min<std::int64_t>(x + picture.width, target.Width());
  const std::int64_t bottom = std::min<std::int64_t>(y + picture.height, target.Height());
  // A picture wholly outside the target draws nothing.
  if (right <= left || bottom <= top) return;
  const int count = static_cast<int>(right - left);
  const int sourceX = static_cast<int>(left - x);

  const BitmapRowDecoder decoder(picture);
  // Only XOR needs scratch; a copy decodes straight into the target row.
  std::vector<std::uint32_t> scratch(op == RasterOp::kXor ? count : 0);
  for (std::int64_t row = top; row < bottom; ++row) {
    std::uint32_t* out = target.Row(static_cast<int>(row)) + left;
    const int sourceY = static_cast<int>(row - y);
    if (op == RasterOp::kCopy) {
      decoder.DecodeRow(sourceY, sourceX, count, out);
    } else {
      decoder.DecodeRow(sourceY, sourceX, count, scratch.data());
      for (int i = 0; i < count; ++i)
        out[i] ^= scratch[i] & kColourBits;
    }
  }
}

}  // namespace qrv
