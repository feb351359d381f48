// Placement of the thumbnail hint window.
#include "hint/hint_placement.h"

namespace qrv::gui {

QPoint HintPlacement(QPoint pointer, const QRect& screen, QSize window) {
  const bool leftHalf = pointer.x() < screen.left() + screen.width() / 2;
  const int x =
      leftHalf ? pointer.x() + kHintPointerGap : pointer.x() - kHintPointerGap - window.width();
  int y = pointer.y() - kHintPointerGap - window.height();
  if (y < screen.top()) y = screen.top();
  return {x, y};
}

}  // namespace qrv::gui
