// Windows bitmap files in memory: the checked reader used by every feature that receives
// pictures (screen updates, cursors, thumbnails, clipboard, overlay) and the writer for
// pictures the console or the server peer sends.
//
// A file is a 14-byte file header ("BM", file size, two reserved words, offset of the pixel
// rows), an info header (12 bytes in the old core form; 40, 52, 56, 108 or 124 bytes in the
// current forms), colour masks or a colour table, then the pixel rows, each padded to a
// multiple of 4 bytes, bottom row first unless the height is negative. All fields are
// little-endian. Every size, offset and count is checked against the bytes present before a
// row is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/screen/bitmap.h"
#include "core/screen/screen_limits.h"

namespace qrv {

// The largest picture a reader accepts.
struct BitmapLimits {
  int maxWidth = kMaxSurfaceSide;
  int maxHeight = kMaxSurfaceSide;
  std::size_t maxPixels = kMaxSurfaceBytes / 4;
};

// A checked description of a bitmap file whose bytes the caller keeps alive: every row it
// points to lies inside the file.
struct BitmapFileView {
  int width = 0;
  int height = 0;          // always positive
  bool topDown = false;    // rows stored top row first (a negative height in the file)
  int bitsPerPixel = 0;    // 1, 4, 8, 16, 24 or 32
  std::size_t stride = 0;  // bytes per stored row, padded to 4
  const std::uint8_t* pixels = nullptr;  // the first stored row
  // 1, 4 and 8 bits: 2^bitsPerPixel colours as 0xFFRRGGBB; entries the file leaves out are
  // black.
  std::array<std::uint32_t, 256> palette{};
  // 16 and 32 bits: contiguous, non-overlapping masks (the defaults 5-5-5 and 8-8-8 unless
  // the file gives its own).
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;

  // Row y counted from the top of the picture.
  const std::uint8_t* Row(int y) const noexcept {
    return pixels + stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
  }
  // The pixel format the picture is in: by depth, 16 bits with 5-5-5 masks counting as 15.
  PixelFormat Format() const noexcept;
};

// Checks a bitmap file and describes it. Throws Error(kProtocolError) naming the first fault:
// a header, colour table or pixel rows that do not fit in the bytes present, a size beyond
// `limits`, an unknown header size, a compression other than none or bit fields, or a depth
// the compression does not allow.
BitmapFileView ParseBitmapFile(std::span<const std::uint8_t> file, const BitmapLimits& limits = {});

// Checks and decodes a whole file into 32-bit pixels (format set from the file's depth).
Bitmap LoadBitmapFile(std::span<const std::uint8_t> file, const BitmapLimits& limits = {});

// A bottom-up file with a 40-byte info header holding the bitmap at a depth of 15 (16-bit
// pixels, 5-5-5), 16 (5-6-5, bit fields), 24 or 32 bits; each colour keeps its top bits.
// Throws std::invalid_argument for another depth or an empty bitmap.
std::vector<std::uint8_t> WriteBitmapFile(const Bitmap& bitmap, int bitsPerPixel = 24);

}  // namespace qrv
