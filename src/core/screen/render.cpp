// The surface's drawing and repaint requests.
#include "core/screen/render.h"

#include <cmath>
#include <limits>

#include "core/base/error_table.h"
#include "core/screen/bitmap_rows.h"

namespace qrv {
namespace {

// Rounds to the nearest integer, halves to even (the default rounding mode), and keeps the
// result a valid edge however large the scale.
std::int32_t ScaleEdge(std::int32_t edge, double scale, int widen) {
  // The widening is added after rounding. For example, edge 101 at scale 0.5 gives 50.5, which
  // rounds to 50, and 48 with widen -2.
  const double scaled = std::nearbyint(edge * scale) + widen;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  // The value is clamped while it is still a double, because converting an out-of-range double to
  // int32 is undefined.
  return static_cast<std::int32_t>(std::fmin(std::fmax(scaled, kMin), kMax));
}

}  // namespace

Rect ScaleInvalidRect(const Rect& rect, int surfaceWidth, int surfaceHeight, int panelWidth,
                      int panelHeight) noexcept {
  // A surface side of 0 gives a scale of 0. All edges on that axis then collapse to -2 and 2.
  const double scaleX = surfaceWidth > 0 ? static_cast<double>(panelWidth) / surfaceWidth : 0.0;
  const double scaleY = surfaceHeight > 0 ? static_cast<double>(panelHeight) / surfaceHeight : 0.0;
  // Left and top move outward by subtracting 2, right and bottom by adding 2. For example,
  // {100,50,201,151} at scale 0.5 becomes {48,23,102,78}: 75.5 rounds to 76, and 25 - 2 = 23.
  return {ScaleEdge(rect.left, scaleX, -2), ScaleEdge(rect.top, scaleY, -2),
          ScaleEdge(rect.right, scaleX, 2), ScaleEdge(rect.bottom, scaleY, 2)};
}

TRender::TRender(int width, int height, PixelFormat pixelFormat) : FbmpMem(width, height) {
  FbmpMem.SetFormat(pixelFormat);
}

TRender::TRender(std::shared_ptr<TQRVConnection> connection, int width, int height)
    : FbmpMem(width, height), FConnection(std::move(connection)) {
  // The connection's colour depth is applied without sending an event, because the session has not
  // yet been told anything.
  SetNewPixelFormat(false);
}

TRender::~TRender() = default;

void TRender::RenderIt(const Bitmap* ASourceBmp, const Rect& ADestRect, RasterOp AROP,
                       bool AInvalidateOnly, bool ACopyOnly, bool ATransparent) {
  // This is checked before the lock, so a call that is already inside still finishes its drawing.
  if (FClosing) return;
  // The mutex is recursive, so this works while the decoding thread already holds the lock for a
  // whole block.
  std::scoped_lock lock(FRenderLocker);
  if (!AInvalidateOnly) {
    if (ASourceBmp == nullptr) {
      // Nothing is drawn here, but the repaint below still runs.
      TriggerError(kRenderInterrupted);
    } else if (ATransparent) {
      DrawBitmapTransparent(*ASourceBmp, FbmpMem, ADestRect.left, ADestRect.top);
    } else {
      DrawBitmap(*ASourceBmp, FbmpMem, ADestRect.left, ADestRect.top, AROP);
    }
  }
  // This runs for every branch, including a null source and AInvalidateOnly.
  if (!ACopyOnly) Invalidate(ADestRect);
}

void TRender::RenderIt(const BitmapFileView& ASource, const Rect& ADestRect, RasterOp AROP) {
  if (FClosing) return;
  std::scoped_lock lock(FRenderLocker);
  DrawBitmapFile(ASource, FbmpMem, ADestRect.left, ADestRect.top, AROP);
  Invalidate(ADestRect);
}

void TRender::Invalidate(const Rect& whole) {
  if (!FOnInvalidate) return;
  // A record's rectangle may reach far beyond the surface (to the ends of the range): only
  // the part on the surface is repainted.
  const Rect area = Intersect(whole, Rect{0, 0, FbmpMem.Width(), FbmpMem.Height()});
  if (area.IsEmpty()) return;
  // In view 1, surface pixels are panel pixels, so the clipped area is passed through unscaled.
  if (renderMode_ == kRenderModeFullScreen || renderMode_ == kRenderModeStretch) {
    FOnInvalidate(
        ScaleInvalidRect(area, FbmpMem.Width(), FbmpMem.Height(), panelWidth_, panelHeight_));
  } else {
    FOnInvalidate(area);
  }
}

void TRender::ResizeSurface(int width, int height) {
  std::scoped_lock lock(FRenderLocker);
  FbmpMem.Resize(width, height, kBlack);
}

void TRender::SetViewGeometry(int renderMode, int panelWidth, int panelHeight) {
  std::scoped_lock lock(FRenderLocker);
  renderMode_ = renderMode;
  panelWidth_ = panelWidth;
  panelHeight_ = panelHeight;
}

void TRender::SetCursor(StandardPointer pointer) {
  // The value is stored before the handler runs, so GetCursor called from the handler already
  // returns the new pointer.
  pointer_.store(pointer);
  if (FOnSetCursor) FOnSetCursor(pointer);
}

void TRender::TriggerError(RenderErrorCode errorCode) {
  if (FOnRenderError) FOnRenderError(errorCode);
}

void TRender::TriggerChangeResolution() {
  if (FOnChangeResolution) FOnChangeResolution();
}

void TRender::TriggerChangeFlags() {
  if (FOnChangeFlags) FOnChangeFlags();
}

}  // namespace qrv
