// Decoding the pixel rows of a checked bitmap file into 32-bit colour, straight into a
// target bitmap: a screen picture is converted once, as it is drawn, never copied first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/screen/bitmap.h"
#include "core/screen/bitmap_file.h"

namespace qrv {

// Expands a colour channel of `width` bits (1 to 8) to 8 bits by repeating its bits from the
// top (5 bits abcde give abcdeabc). Each output bit is a copy of one input bit, so the
// expansion commutes with XOR: expanding a ^ b gives the XOR of the expanded a and b. Wider
// channels keep their top 8 bits, which commutes with XOR as well.
std::uint8_t ExpandChannel(std::uint32_t value, int width) noexcept;

class BitmapRowDecoder {
 public:
  // `picture` must outlive the decoder.
  explicit BitmapRowDecoder(const BitmapFileView& picture);

  // Writes the colours (0xFFRRGGBB) of pixels [x, x + count) of row y, counted from the top,
  // to out. The caller keeps the span inside the picture.
  void DecodeRow(int y, int x, int count, std::uint32_t* out) const;

 private:
  enum class Kind {
    kIndex1,
    kIndex4,
    kIndex8,
    kRgb555,
    kRgb565,
    kTable16,
    kBgr24,
    kBgrx32,
    kMasked32
  };
  struct Channel {
    int shift = 0;  // of the mask's lowest bit
    int width = 0;  // bits in the mask
  };

  const BitmapFileView& picture_;
  Kind kind_;
  // kTable16: the colour of a pixel is low_[its low byte] | high_[its high byte], since every
  // colour bit comes from exactly one pixel bit.
  std::array<std::uint32_t, 256> low_{};
  std::array<std::uint32_t, 256> high_{};
  Channel red_, green_, blue_;  // kMasked32
};

// Draws the whole picture with its top-left corner at (x, y) into `target`, clipped to the
// target, copying or XORing the colour bits.
void DrawBitmapFile(const BitmapFileView& picture, Bitmap& target, std::int64_t x, std::int64_t y,
                    RasterOp op);

}  // namespace qrv
