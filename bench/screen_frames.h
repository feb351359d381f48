// Deterministic remote-screen pictures for the decode benchmark: what a server sends for
// typical desktops, at full size and as partial updates.
#pragma once

#include "core/screen/bitmap.h"

namespace qrv::bench {

// Flat desktop colour, a task bar, windows with title bars, text lines and icons: the easy
// case that packs small.
Bitmap DesktopLikeScreen(int width, int height);

// A white document with text lines and a photo of a third of the screen in it.
Bitmap OfficeWithPhotoScreen(int width, int height);

// A photo over the whole screen: smooth shapes with sensor-like noise, which packs poorly.
Bitmap PhotoLikeScreen(int width, int height);

}  // namespace qrv::bench
