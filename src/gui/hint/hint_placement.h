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

// The window's top-left corner: beside the pointer (right of it when it is in the left half of
// the screen, left of it in the right half), so that the row under the pointer stays in
// sight, and vertically centred on it; kept on the screen (its available area) and, where
// the screen leaves room, below keepClear (the main window's menu and toolbar) when it would
// overlap it.
// With the row's rectangle (global) given, the window keeps clear of the whole row, not just
// of the pointer.
QPoint HintPlacement(QPoint pointer, const QRect& screen, QSize window, const QRect& keepClear = {},
                     const QRect& row = {});

// A dragged window closer than this to an edge of the screen sticks to it.
inline constexpr int kHintSnapDistance = 12;

// The top-left corner for a window dragged to window, moved onto the edges of the screen
// area it comes within kHintSnapDistance of.
QPoint SnapToScreenEdges(const QRect& window, const QRect& screen);

}  // namespace qrv::gui
