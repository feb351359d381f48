// Bitmap: a picture of 32-bit pixels, the form every picture takes once decoded (the remote
// screen surface, cached windows, the cursor), whatever colour depth it arrived in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/screen/pixel_format.h"
#include "core/screen/rect.h"

namespace qrv {

// A pixel is 0xAARRGGBB in a native 32-bit word, rows top to bottom with no padding: on a
// little-endian machine that is the memory layout of QImage::Format_RGB32 (and of
// Format_ARGB32_Premultiplied where a picture carries transparency), so a window paints a
// bitmap by wrapping its memory without a copy. Opaque pixels have alpha 0xFF.
inline constexpr std::uint32_t kOpaqueAlpha = 0xFF000000u;
inline constexpr std::uint32_t kBlack = 0xFF000000u;
// Pure green (red 0, green 255, blue 0): the transparent colour of cursors and of
// transparent drawing.
inline constexpr std::uint32_t kPureGreen = 0xFF00FF00u;
// A fully transparent pixel (premultiplied).
inline constexpr std::uint32_t kTransparent = 0x00000000u;

constexpr std::uint32_t OpaqueRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return kOpaqueAlpha | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

// How a source is combined with what a target already holds: copied, or XORed on the colour
// bits (alpha stays as the target had it, so an opaque surface stays opaque).
enum class RasterOp : std::uint8_t { kCopy, kXor };

class Bitmap {
 public:
  Bitmap() = default;
  // A width x height bitmap filled with `fill`. The caller has checked the size against its
  // limits; negative sizes count as 0.
  Bitmap(int width, int height, std::uint32_t fill = kBlack);

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  bool IsEmpty() const noexcept { return width_ == 0 || height_ == 0; }
  std::size_t BytesPerLine() const noexcept { return static_cast<std::size_t>(width_) * 4; }
  std::size_t ByteSize() const noexcept { return pixels_.size() * 4; }

  std::uint32_t* Data() noexcept { return pixels_.data(); }
  const std::uint32_t* Data() const noexcept { return pixels_.data(); }
  std::uint32_t* Row(int y) noexcept {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }
  const std::uint32_t* Row(int y) const noexcept {
    return pixels_.data() + static_cast<std::size_t>(y) * width_;
  }
  std::uint32_t Pixel(int x, int y) const noexcept { return Row(y)[x]; }
  void SetPixel(int x, int y, std::uint32_t pixel) noexcept { Row(y)[x] = pixel; }

  // The pixel format the bitmap stands for (a record's or a session's). Storage is always
  // 32-bit; the format only travels with the bitmap.
  PixelFormat Format() const noexcept { return format_; }
  void SetFormat(PixelFormat format) noexcept { format_ = format; }

  void Fill(std::uint32_t pixel);
  // Fills the part of `area` that lies inside the bitmap.
  void FillRect(const Rect& area, std::uint32_t pixel);
  // New size; the top-left part of the old picture stays where it was, new pixels get
  // `fill`. The same size keeps everything.
  void Resize(int width, int height, std::uint32_t fill = kBlack);

  friend bool operator==(const Bitmap& a, const Bitmap& b) noexcept {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::k32Bit;
  std::vector<std::uint32_t> pixels_;
};

// Draws the area `sourceArea` of `source` into `target` with its top-left corner at (x, y),
// clipped to both bitmaps (coordinates may lie anywhere, even far outside).
void CopyBitmapArea(const Bitmap& source, const Rect& sourceArea, Bitmap& target, std::int64_t x,
                    std::int64_t y, RasterOp op = RasterOp::kCopy);

// Draws the whole of `source` with its top-left corner at (x, y), clipped.
void DrawBitmap(const Bitmap& source, Bitmap& target, std::int64_t x, std::int64_t y,
                RasterOp op = RasterOp::kCopy);

// The same, leaving the target unchanged where the source is pure green.
void DrawBitmapTransparent(const Bitmap& source, Bitmap& target, std::int64_t x, std::int64_t y);

// Makes every pure green pixel fully transparent (cursor pictures, painted with alpha).
void MakePureGreenTransparent(Bitmap& bitmap);

}  // namespace qrv
