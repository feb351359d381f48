// Where the view panel lies in the window's scroll box for each view mode, and how a point
// on the panel becomes the absolute 0..65535 position the server receives. Pure arithmetic,
// so the window and the tests share it.
#pragma once

#include <cstdint>

namespace qrv {

struct ViewLayoutInput {
  int renderMode = 1;  // 1 normal, 2 full screen, 3 stretch
  bool constProportions = false;
  int bitmapWidth = 0;  // the remote picture
  int bitmapHeight = 0;
  int boxWidth = 0;  // the scroll box (modes 2 and 3)
  int boxHeight = 0;
  int clientWidth = 0;  // the scroll box's client area (mode 1, without scroll bars)
  int clientHeight = 0;
  int scrollX = 0;  // the scroll positions (mode 1)
  int scrollY = 0;
};

struct PanelPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PanelPlacement&, const PanelPlacement&) = default;
};

// Mode 1: the picture's own size, centred in the client area where it fits (an offset of 5
// pixels or less counts as 0), else placed by the scroll position. Mode 3, and mode 2 with
// constant proportions: as large as the box allows with the picture's aspect ratio, centred.
// Mode 2 otherwise: the whole box.
PanelPlacement UpdateViewLayout(const ViewLayoutInput& input) noexcept;

// Edge scrolling in view mode 1: a pointer in the outer fifth of the scroll box scrolls the
// picture on and is held at the band's edge. Coordinates are the scroll box's.
struct EdgeScrollInput {
  int x = 0;  // the pointer
  int y = 0;
  int boxWidth = 0;
  int boxHeight = 0;
  bool horizontalBar = false;  // the scroll bars are visible
  bool verticalBar = false;
  int scrollX = 0;  // positions, and how far each may go (range minus client size)
  int scrollY = 0;
  int maxScrollX = 0;
  int maxScrollY = 0;
  int lastX = 0;  // FLastX, FLastY: the pointer as last seen
  int lastY = 0;
};

struct EdgeScrollStep {
  int scrollByX = 0;  // positive: right
  int scrollByY = 0;  // positive: down
  bool movePointer = false;
  int pointerX = 0;  // where to move the pointer, in scroll-box coordinates
  int pointerY = 0;
  int lastX = 0;  // the new FLastX, FLastY
  int lastY = 0;
  friend bool operator==(const EdgeScrollStep&, const EdgeScrollStep&) = default;
};

EdgeScrollStep EdgeScroll(const EdgeScrollInput& input) noexcept;

// A panel coordinate scaled to 0..65535 across `extent` pixels (the picture's size in mode 1,
// the panel's in modes 2 and 3), rounded to the nearest integer. Points off the panel (a drag
// beyond its edge) are held at the edge, so the server never receives a position that wraps
// around to the far side.
std::uint32_t MapMouseCoordinate(int position, int extent) noexcept;

}  // namespace qrv
