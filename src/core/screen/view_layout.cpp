// View layout arithmetic.
#include "core/screen/view_layout.h"

#include <algorithm>
#include <cmath>

namespace qrv {
namespace {

// Mode 1 along one axis.
int PlaceOneToOne(int client, int panel, int scroll) {
  // When the client area is narrower than the panel, the panel moves against the scroll position,
  // so scrolling 40 pixels right puts its edge at -40.
  if (client < panel) return -scroll;
  // This is half the spare space, rounded. For example, a client width of 1000 and a panel of 800
  // give 100.
  const int centred = static_cast<int>(std::nearbyint(client / 2.0 - panel / 2.0));
  // An offset of 5 or less snaps to the client edge. For example, a client of 808 and a panel of
  // 800 give 4, which becomes 0.
  return centred <= 5 ? 0 : centred;
}

}  // namespace

PanelPlacement UpdateViewLayout(const ViewLayoutInput& in) noexcept {
  PanelPlacement out;
  // Every mode other than 2 or 3 is laid out as mode 1, including 0 and values out of range.
  if (in.renderMode != 2 && in.renderMode != 3) {
    out.width = in.bitmapWidth;
    out.height = in.bitmapHeight;
    out.left = PlaceOneToOne(in.clientWidth, out.width, in.scrollX);
    out.top = PlaceOneToOne(in.clientHeight, out.height, in.scrollY);
    return out;
  }
  // Mode 2 without constant proportions fills the box at left 0, top 0, and ignores the bitmap
  // size.
  if (in.renderMode == 2 && !in.constProportions) {
    out.width = in.boxWidth;
    out.height = in.boxHeight;
    return out;
  }
  // This guard keeps the aspect division from dividing by zero. A negative box size comes out as
  // 0, and left and top stay 0.
  if (in.bitmapWidth <= 0 || in.bitmapHeight <= 0 || in.boxWidth <= 0 || in.boxHeight <= 0) {
    out.width = std::max(in.boxWidth, 0);
    out.height = std::max(in.boxHeight, 0);
    return out;
  }
  const double aspect = static_cast<double>(in.bitmapWidth) / in.bitmapHeight;
  // If the picture is at least as wide as the box relative to height, width fills the box. For
  // example, 1600x900 in 800x600 gives height round(800/1.78)=450 and top 300-225=75.
  if (aspect >= static_cast<double>(in.boxWidth) / in.boxHeight) {
    out.width = in.boxWidth;
    out.height = static_cast<int>(std::nearbyint(in.boxWidth / aspect));
    out.top = in.boxHeight / 2 - out.height / 2;
  } else {
    out.height = in.boxHeight;
    // For a taller picture, height fills the box. For example, 900x1600 in 800x600 gives width
    // round(0.5625*600)=338 and left 400-169=231.
    out.width = static_cast<int>(std::nearbyint(aspect * in.boxHeight));
    out.left = in.boxWidth / 2 - out.width / 2;
  }
  return out;
}

EdgeScrollStep EdgeScroll(const EdgeScrollInput& in) noexcept {
  EdgeScrollStep step;
  step.lastX = in.lastX;
  step.lastY = in.lastY;
  // The bands are the outer fifth of each side, so a box 1000 wide has bandX 200 and the right
  // band starts past 800.
  const int bandX = in.boxWidth / 5;
  const int bandY = in.boxHeight / 5;
  const auto movePointer = [&] {
    step.movePointer = true;
    step.pointerX = step.lastX;
    step.pointerY = step.lastY;
  };
  if (in.horizontalBar) {
    const int right = in.boxWidth - bandX;
    // Horizontal scrolling needs both the current and the last pointer inside the band, so a
    // pointer just entering the band does not scroll yet.
    if (in.x > right && step.lastX > right) {
      step.lastX = right;
      // The pointer is then moved back to x = right. If the picture is already at maxScrollX,
      // nothing scrolls and the pointer is not moved.
      if (in.x - right > 0 && in.scrollX < in.maxScrollX) {
        step.scrollByX = in.x - right;
        movePointer();
      }
    } else if (in.x < bandX && step.lastX < bandX) {
      step.lastX = bandX;
      if (bandX - in.x > 0 && in.scrollX > 0) {
        step.scrollByX = -(bandX - in.x);
        movePointer();
      }
    }
    // This overwrites the band-edge value set above, so the returned lastX is always the pointer's
    // own x, while pointerX keeps the band edge.
    step.lastX = in.x;
  }
  if (in.verticalBar) {
    const int bottom = in.boxHeight - bandY;
    // Vertically the step is measured from the last y, not from the band edge. With bottom 480,
    // lastY 490 and y 500, it scrolls by 10.
    if (in.y > bottom && step.lastY > bottom && in.y - step.lastY > 0 &&
        in.scrollY < in.maxScrollY) {
      step.scrollByY = in.y - step.lastY;
      // movePointer reads step.lastY, which at this point still holds the input's last y rather
      // than the band edge.
      movePointer();
    } else if (in.y < bandY && step.lastY < bandY && step.lastY - in.y > 0 && in.scrollY > 0) {
      step.scrollByY = -(step.lastY - in.y);
      movePointer();
    }
    step.lastY = in.y;
  }
  return step;
}

std::uint32_t MapMouseCoordinate(int position, int extent) noexcept {
  if (extent <= 0) return 0;
  const int held = std::clamp(position, 0, extent);
  const double scaled = std::nearbyint(static_cast<double>(held) * 65535.0 / extent);
  return static_cast<std::uint32_t>(std::clamp(scaled, 0.0, 65535.0));
}

}  // namespace qrv
