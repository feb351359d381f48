// Where the thumbnail hint window opens: next to the pointer, on the side of the screen with
// more room.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace qrv::gui {

// Gap between the pointer and the window, so that the window does not sit under the pointer
// (which would count as entering it).
inline constexpr int kHintPointerGap = 16;

// The window's top-left corner: right of the pointer when it is in the left half of the
// screen, left of it in the right half; above the pointer, or at the top of the screen when
// there is no room above. screen is the available area of the pointer's screen.
QPoint HintPlacement(QPoint pointer, const QRect& screen, QSize window);

// A dragged window closer than this to an edge of the screen sticks to it.
inline constexpr int kHintSnapDistance = 12;

// The top-left corner for a window dragged to window, moved onto the edges of the screen
// area it comes within kHintSnapDistance of.
QPoint SnapToScreenEdges(const QRect& window, const QRect& screen);

}  // namespace qrv::gui
