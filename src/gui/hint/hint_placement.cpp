// Placement of the thumbnail hint window.
#include "gui/hint/hint_placement.h"

#include <cstdlib>

namespace qrv::gui {

QPoint HintPlacement(QPoint pointer, const QRect& screen, QSize window) {
  const bool leftHalf = pointer.x() < screen.left() + screen.width() / 2;
  const int x =
      leftHalf ? pointer.x() + kHintPointerGap : pointer.x() - kHintPointerGap - window.width();
  int y = pointer.y() - kHintPointerGap - window.height();
  if (y < screen.top()) y = screen.top();
  return {x, y};
}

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
