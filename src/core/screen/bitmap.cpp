// Bitmap storage, resizing and clipped copies.
#include "core/screen/bitmap.h"

#include <algorithm>
#include <cstring>

namespace qrv {
namespace {

enum class BlitMode { kCopy, kXor, kTransparent };

// The colour bits a XOR combines; the target's alpha is kept.
constexpr std::uint32_t kColourBits = 0x00FFFFFFu;

// Clips in two stages: first the area to the source, then the moved point to the target. For
// example, area left -3 with x 10 becomes left 0 and x 13. A target x of -5 then drops the first 5
// source columns and sets x to 0. Coordinates are int64 so far-off values do not overflow while
// being shifted.
void Blit(const Bitmap& source, const Rect& sourceArea, Bitmap& target, std::int64_t x,
          std::int64_t y, BlitMode mode) {
  // Clip the source area to the source, moving the target point with it.
  std::int64_t srcLeft = std::max<std::int64_t>(sourceArea.left, 0);
  std::int64_t srcTop = std::max<std::int64_t>(sourceArea.top, 0);
  const std::int64_t srcRight = std::min<std::int64_t>(sourceArea.right, source.Width());
  const std::int64_t srcBottom = std::min<std::int64_t>(sourceArea.bottom, source.Height());
  x += srcLeft - sourceArea.left;
  y += srcTop - sourceArea.top;
  // Then clip to the target.
  std::int64_t width = srcRight - srcLeft;
  std::int64_t height = srcBottom - srcTop;
  if (x < 0) {
    srcLeft -= x;
    width += x;
    x = 0;
  }
  if (y < 0) {
    srcTop -= y;
    height += y;
    y = 0;
  }
  // Both stages can leave width or height at zero or below, for example an area wholly outside
  // either bitmap, and then nothing is drawn.
  width = std::min(width, target.Width() - x);
  height = std::min(height, target.Height() - y);
  if (width <= 0 || height <= 0) return;

  const auto count = static_cast<std::size_t>(width);
  for (std::int64_t row = 0; row < height; ++row) {
    // After clipping, every row index lies inside both bitmaps, so the int casts keep their
    // values.
    const std::uint32_t* in = source.Row(static_cast<int>(srcTop + row)) + srcLeft;
    std::uint32_t* out = target.Row(static_cast<int>(y + row)) + x;
    switch (mode) {
      case BlitMode::kCopy:
        std::memmove(out, in, count * 4);  // source and target may be the same bitmap
        break;
      case BlitMode::kXor:
        for (std::size_t i = 0; i < count; ++i)
          out[i] ^= in[i] & kColourBits;
        break;
      case BlitMode::kTransparent:
        for (std::size_t i = 0; i < count; ++i) {
          // Compares the full word, alpha included, so only opaque pure green is skipped.
          if (in[i] != kPureGreen) out[i] = in[i];
        }
        break;
    }
  }
}

std::size_t PixelCount(int width, int height) {
  // Any non-positive side gives 0 pixels; the multiplication is done in size_t so large sides do
  // not overflow int.
  return width > 0 && height > 0 ? static_cast<std::size_t>(width) * height : 0;
}

}  // namespace

Bitmap::Bitmap(int width, int height, std::uint32_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(PixelCount(width, height), fill) {
  // A size like 5 x 0 would otherwise keep width 5 with no pixels; both sides become 0, so Width,
  // Height and Row stay consistent with the storage.
  if (pixels_.empty()) width_ = height_ = 0;
}

void Bitmap::Fill(std::uint32_t pixel) {
  std::fill(pixels_.begin(), pixels_.end(), pixel);
}

void Bitmap::FillRect(const Rect& area, std::uint32_t pixel) {
  const Rect clipped = Intersect(area, {0, 0, width_, height_});
  if (clipped.IsEmpty()) return;
  for (int y = clipped.top; y < clipped.bottom; ++y)
    std::fill(Row(y) + clipped.left, Row(y) + clipped.right, pixel);
}

void Bitmap::Resize(int width, int height, std::uint32_t fill) {
  if (width == width_ && height == height_) return;
  // Copying the old full area into the new one relies on Blit's clipping, so shrinking drops the
  // right and bottom parts and growing leaves the fill around the old picture.
  Bitmap resized(width, height, fill);
  CopyBitmapArea(*this, {0, 0, width_, height_}, resized, 0, 0);
  // The constructor resets the format to 32-bit, so the old format is carried over by hand.
  resized.format_ = format_;
  *this = std::move(resized);
}

void CopyBitmapArea(const Bitmap& source, const Rect& sourceArea, Bitmap& target, std::int64_t x,
                    std::int64_t y, RasterOp op) {
  Blit(source, sourceArea, target, x, y, op == RasterOp::kXor ? BlitMode::kXor : BlitMode::kCopy);
}

void DrawBitmap(const Bitmap& source, Bitmap& target, std::int64_t x, std::int64_t y, RasterOp op) {
  CopyBitmapArea(source, {0, 0, source.Width(), source.Height()}, target, x, y, op);
}

void DrawBitmapTransparent(const Bitmap& source, Bitmap& target, std::int64_t x, std::int64_t y) {
  Blit(source, {0, 0, source.Width(), source.Height()}, target, x, y, BlitMode::kTransparent);
}

void MakePureGreenTransparent(Bitmap& bitmap) {
  std::uint32_t* pixel = bitmap.Data();
  // ByteSize / 4 is the pixel count.
  for (std::size_t i = 0; i < bitmap.ByteSize() / 4; ++i) {
    if (pixel[i] == kPureGreen) pixel[i] = kTransparent;
  }
}

}  // namespace qrv
