// Limits on what a server may make the screen decoder allocate or touch: every size in an
// update block is checked against these before anything is allocated.
#pragma once

#include <cstddef>

namespace qrv {

// Remote screen: 1..16384 pixels each way, and at most 256 MiB of surface pixels (32-bit), so
// a lying size field can neither exhaust memory nor overflow an index.
inline constexpr int kMaxSurfaceSide = 16384;
inline constexpr std::size_t kMaxSurfaceBytes = std::size_t{256} << 20;

// Cached remote windows per session; a record that would add more ends the session.
inline constexpr std::size_t kMaxCachedWindows = 4096;

// All cached window pictures of a session together (each window keeps two, the foreground
// and the background, 4 bytes a pixel). The count limit alone would still let a server ask
// for thousands of full-screen windows; 512 MiB holds 32 maximised windows on a 1920x1080
// screen and 8 on a 3840x2160 one.
inline constexpr std::size_t kMaxCacheBytes = std::size_t{512} << 20;

// The remote cursor's picture and box: at most 256 x 256 pixels.
inline constexpr int kMaxCursorSide = 256;

// Bytes a picture file may hold besides its pixel rows: the 14-byte file header, the largest
// info header (124), three colour masks (12) and a full 256-entry colour table (1024).
inline constexpr std::size_t kMaxBitmapHeaderBytes = 14 + 124 + 12 + 256 * 4;

// The limits one decoder applies; tests and the fuzz target pass smaller ones.
struct ScreenLimits {
  int maxSurfaceSide = kMaxSurfaceSide;
  std::size_t maxSurfaceBytes = kMaxSurfaceBytes;
  std::size_t maxCachedWindows = kMaxCachedWindows;
  std::size_t maxCacheBytes = kMaxCacheBytes;
  int maxCursorSide = kMaxCursorSide;
};

}  // namespace qrv
