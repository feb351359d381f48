// Rectangles in server screen pixels, as update records carry them: signed 32-bit edges,
// right and bottom exclusive. Sizes are 64-bit so that no pair of edges can overflow.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qrv {

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  std::int64_t Width() const noexcept { return std::int64_t{right} - left; }
  std::int64_t Height() const noexcept { return std::int64_t{bottom} - top; }
  // Empty or inverted: nothing to draw.
  bool IsEmpty() const noexcept { return right <= left || bottom <= top; }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// The part that lies in both; empty (possibly inverted) when they do not meet.
inline Rect Intersect(const Rect& a, const Rect& b) noexcept {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

}  // namespace qrv
