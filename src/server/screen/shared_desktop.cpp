// Thumbnails of the shared desktop.
#include "server/screen/shared_desktop.h"

#include <algorithm>
#include <cstdint>

namespace qrv::server {

// Each target pixel averages the source box from [top, bottom) by [left, right). The max(+1) keeps
// at least one pixel in each box. Shrinking width 10 to 4, x 1 covers source 2 to 4. Enlarging
// width 2 to 4, x 1 gives left 0 and right max(1, 0) = 1, repeating pixel 0. Source alpha is
// ignored; each result is opaque. An empty source returns the target as constructed.
Bitmap ShrinkPicture(const Bitmap& source, int width, int height) {
  Bitmap target(width, height);
  if (source.Width() <= 0 || source.Height() <= 0) return target;
  for (int y = 0; y < height; ++y) {
    const int top = static_cast<int>(std::int64_t{y} * source.Height() / height);
    const int bottom =
        std::max(top + 1, static_cast<int>(std::int64_t{y + 1} * source.Height() / height));
    std::uint32_t* out = target.Row(y);
    for (int x = 0; x < width; ++x) {
      const int left = static_cast<int>(std::int64_t{x} * source.Width() / width);
      const int right =
          std::max(left + 1, static_cast<int>(std::int64_t{x + 1} * source.Width() / width));
      std::uint64_t sums[3] = {0, 0, 0};
      for (int sy = top; sy < bottom; ++sy) {
        const std::uint32_t* row = source.Row(sy);
        for (int sx = left; sx < right; ++sx) {
          sums[0] += (row[sx] >> 16) & 0xFF;
          sums[1] += (row[sx] >> 8) & 0xFF;
          sums[2] += row[sx] & 0xFF;
        }
      }
      const std::uint64_t count = static_cast<std::uint64_t>(bottom - top) * (right - left);
      out[x] = OpaqueRgb(static_cast<std::uint8_t>(sums[0] / count),
                         static_cast<std::uint8_t>(sums[1] / count),
                         static_cast<std::uint8_t>(sums[2] / count));
    }
  }
  return target;
}

// The scene is composed into a copy under the lock and shrunk after the lock is released, so
// sessions wait only for the copy. For example, a 1280x800 desktop at width 160 gives height 100,
// never less than 1.
Bitmap DesktopThumbnail(SharedDesktop& shared, int width) {
  Bitmap screen;
  {
    std::scoped_lock lock(shared.mutex);
    screen.Resize(shared.desktop.Width(), shared.desktop.Height());
    shared.desktop.Compose(screen);
  }
  const int height = std::max(
      1, static_cast<int>(std::int64_t{width} * screen.Height() / std::max(1, screen.Width())));
  return ShrinkPicture(screen, width, height);
}

}  // namespace qrv::server
