// Placement of the thumbnail hint window.
#include "gui/hint/hint_placement.h"

#include <algorithm>
#include <cstdlib>

namespace qrv::gui {

// Example on a 1920-wide screen at x 0: the pointer is at x 500 (left half), the row's right edge
// is 899 and the window is 400 wide. Then right is max(500, 900) = 900 and x is 900 + 16 = 916.
QPoint HintPlacement(QPoint pointer, const QRect& screen, QSize window, const QRect& keepClear,
                     const QRect& row) {
  const bool leftHalf = pointer.x() < screen.left() + screen.width() / 2;
  const int right = row.isValid() ? std::max(pointer.x(), row.right() + 1) : pointer.x();
  const int left = row.isValid() ? std::min(pointer.x(), row.left()) : pointer.x();
  int x = leftHalf ? right + kHintPointerGap : left - kHintPointerGap - window.width();
  // x is clamped so the window ends by the screen's right edge. A window wider than the screen
  // starts at its left edge.
  x = std::max(screen.left(), std::min(x, screen.right() + 1 - window.width()));
  int top = screen.top();
  const int bottom = std::max(top, screen.bottom() + 1 - window.height());
  const bool besideClear =
      keepClear.isValid() && x < keepClear.right() + 1 && x + window.width() > keepClear.left();
  // Only a window overlapping keepClear horizontally is pushed below it, and never past bottom, so
  // staying on the screen wins.
  if (besideClear) top = std::min(std::max(top, keepClear.bottom() + 1), bottom);
  const int y = std::max(top, std::min(pointer.y() - window.height() / 2, bottom));
  return {x, y};
}

// On each axis, at most one edge is snapped to. The left or top edge wins when both are within
// kHintSnapDistance.
QPoint SnapToScreenEdges(const QRect& window, const QRect& screen) {
  QPoint corner = window.topLeft();
  if (std::abs(window.left() - screen.left()) <= kHintSnapDistance)
    corner.setX(screen.left());
  else if (std::abs(window.right() - screen.right()) <= kHintSnapDistance)
    corner.setX(screen.right() - window.width() + 1);
  if (std::abs(window.top() - screen.top()) <= kHintSnapDistance)
    corner.setY(screen.top());
  else if (std::abs(window.bottom() - screen.bottom()) <= kHintSnapDistance)
    corner.setY(screen.bottom() - window.height() + 1);
  return corner;
}

}  // namespace qrv::gui
