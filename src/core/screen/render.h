// TRender, the remote screen's surface: the bitmap holding the remote picture (FbmpMem), the
// remote cursor drawn over it, and RenderIt, through which every drawing reaches the bitmap
// and the view. The window paints the bitmap; this object knows no widget, it tells the
// window what to repaint through handlers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "screen/bitmap.h"
#include "screen/bitmap_file.h"
#include "screen/pixel_format.h"
#include "screen/rect.h"
#include "screen/standard_pointer.h"

namespace qrv {

// View modes (the connection's RenderMode): 1 one to one, 2 full screen, 3 stretched. Modes
// 2 and 3 scale the picture to the panel.
inline constexpr int kRenderModeNormal = 1;
inline constexpr int kRenderModeFullScreen = 2;
inline constexpr int kRenderModeStretch = 3;

// The panel area that shows a changed surface area in a scaled view: each edge scaled by
// panel size / surface size, rounded to the nearest integer (halves to even), then widened by
// 2 pixels on every side so smoothing at the edges is repainted too.
Rect ScaleInvalidRect(const Rect& rect, int surfaceWidth, int surfaceHeight, int panelWidth,
                      int panelHeight) noexcept;

class TRender {
 public:
  // Called with a panel area to repaint, without erasing. Runs on the thread that drew
  // (usually the session's decoding thread) while FRenderLocker is held, so it must only
  // post the request to the window's thread, never wait for it.
  using InvalidateHandler = std::function<void(const Rect& panelArea)>;
  // Called with a RenderErrorCode; may run on any thread.
  using ErrorHandler = std::function<void(int errorCode)>;
  // Called with the pointer the view should show; may run on any thread.
  using PointerHandler = std::function<void(StandardPointer pointer)>;

  // A width x height black surface standing for the session's pixel format (the window
  // passes the local screen's size until the server reports its own).
  TRender(int width, int height, PixelFormat pixelFormat);

  TRender(const TRender&) = delete;
  TRender& operator=(const TRender&) = delete;

  // Draws ASourceBmp with its own size at ADestRect's top-left corner into FbmpMem (clipped),
  // copying or XORing (AROP), or with pure green transparent (ATransparent); then asks the
  // view to repaint ADestRect (scaled in views 2 and 3). AInvalidateOnly draws nothing (the
  // source may be null); ACopyOnly draws without the repaint. Nothing happens once FClosing
  // is set. A source missing where one must be drawn is a failed drawing: error 4 is
  // reported through FOnRenderError and the repaint still happens. Any thread.
  void RenderIt(const Bitmap* ASourceBmp, const Rect& ADestRect, RasterOp AROP = RasterOp::kCopy,
                bool AInvalidateOnly = false, bool ACopyOnly = false, bool ATransparent = false);
  // The same for a picture still in its file form: its rows are converted as they are drawn.
  void RenderIt(const BitmapFileView& ASource, const Rect& ADestRect, RasterOp AROP);

  // New surface size (server width and height): the top-left part of the picture stays, new
  // pixels are black. Any thread; takes FRenderLocker.
  void ResizeSurface(int width, int height);

  // The window's view mode and panel size, which RenderIt scales repaint areas by. UI thread.
  void SetViewGeometry(int renderMode, int panelWidth, int panelHeight);

  // The view's mouse pointer (SetCursor/GetCursor): remembered and passed to FOnSetCursor.
  void SetCursor(StandardPointer pointer);
  StandardPointer GetCursor() const noexcept { return pointer_.load(); }

  // Passes an error code to FOnRenderError.
  void TriggerError(int errorCode);

  // Guards FbmpMem, FCursorBMP and FCursorRect and the view geometry. Re-entrant: the
  // decoding thread holds it for a whole block while RenderIt takes it again, and painting
  // takes it, so a half-applied block is never painted.
  mutable std::recursive_mutex FRenderLocker;
  // The remote picture, one pixel per server pixel. Its memory moves when the size changes:
  // a window that wraps it re-wraps after the size-change notification.
  Bitmap FbmpMem;
  // The remote cursor's shape (pure green made transparent) and where it is drawn, in
  // server pixels; no shape = no cursor drawn.
  std::optional<Bitmap> FCursorBMP;
  Rect FCursorRect;
  // Set by the window when it starts closing: from then on nothing is drawn.
  std::atomic<bool> FClosing{false};

  // Set before the session starts, not changed while it runs.
  InvalidateHandler FOnInvalidate;
  ErrorHandler FOnRenderError;
  PointerHandler FOnSetCursor;

 private:
  // Step 5 and 6 of RenderIt: the repaint request for a surface area. FRenderLocker held.
  void Invalidate(const Rect& area);

  int renderMode_ = kRenderModeNormal;  // guarded by FRenderLocker
  int panelWidth_ = 0;
  int panelHeight_ = 0;
  std::atomic<StandardPointer> pointer_{StandardPointer::kViewDefault};
};

}  // namespace qrv
