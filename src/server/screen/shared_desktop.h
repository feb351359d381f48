// The one desktop a server peer shows: every screen session draws it, and the command
// channel's thumbnails are small copies of it, so input from one session is seen by the next
// session and in the address book's thumbnails alike.
#pragma once

#include <mutex>

#include "core/screen/bitmap.h"
#include "server/screen/synthetic_desktop.h"

namespace qrv::server {

struct SharedDesktop {
  SharedDesktop(int width, int height) : desktop(width, height) {}
  std::mutex mutex;  // guards the desktop and the encoder and pacing of every session
  SyntheticDesktop desktop;
};

// The desktop as it stands (without the pointer), scaled to `width` pixels with its proportions
// kept; every thumbnail pixel is the average of the screen pixels it covers.
Bitmap DesktopThumbnail(SharedDesktop& shared, int width);

// `source` scaled to width x height by averaging (for reductions; enlarging repeats pixels).
Bitmap ShrinkPicture(const Bitmap& source, int width, int height);

}  // namespace qrv::server
