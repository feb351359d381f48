// The surface: clipped drawing in every raster mode, the repaint areas RenderIt asks for in
// each view mode, resizing, and the pixel-format conversions sessions share.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/base/error_table.h"
#include "core/screen/bitmap.h"
#include "core/screen/pixel_format.h"
#include "core/screen/render.h"
#include "screen_fixtures.h"

namespace qrv {

namespace {

// The int32 extremes, used as positions and rectangle edges to check that clipping and scaling
// arithmetic copes at the ends of the range.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A bitmap whose pixel (x, y) is opaque 0x00XXYY, so every pixel tells where it came from.
Bitmap Numbered(int width, int height) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetPixel(x, y,
                      OpaqueRgb(0, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)));
  return bitmap;
}

TEST(SurfaceTest, DrawingIsClippedToBothBitmapsWhereverItLands) {
  const Bitmap source = Numbered(4, 3);
  struct Case {
    std::int64_t x, y;
    int expectedDrawn;  // pixels of the 6 x 5 target that changed
  };
  // A 4 x 3 source on a 6 x 5 target. At (1, 1) all 12 pixels fit. At (-2, -1) source columns 2-3
  // and rows 1-2 land on target (0..1, 0..1), giving 4. At (4, 3) the target's columns 4-5 and
  // rows 3-4 are covered, also 4. Positions (6, 0), (0, 5) and (-4, 0) lie just past an edge, and
  // the extremes are far outside.
  const Case cases[] = {{1, 1, 12}, {-2, -1, 4}, {4, 3, 4},       {6, 0, 0},
                        {0, 5, 0},  {-4, 0, 0},  {kMin, kMin, 0}, {kMax, kMax, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    Bitmap target(6, 5, kPureGreen);
    DrawBitmap(source, target, c.x, c.y);
    int drawn = 0;
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        // Changed pixels are found against the green fill. Each one must be the source pixel at
        // the target position minus the draw offset.
        if (target.Pixel(x, y) == kPureGreen) continue;
        ++drawn;
        EXPECT_EQ(target.Pixel(x, y),
                  source.Pixel(static_cast<int>(x - c.x), static_cast<int>(y - c.y)));
      }
    }
    EXPECT_EQ(drawn, c.expectedDrawn);
  }
}

TEST(SurfaceTest, CopiesAnAreaToAnOffsetInsideOneBitmap) {
  Bitmap bitmap = Numbered(8, 1);
  // Overlapping source and target, as when a window's picture slides over itself.
  CopyBitmapArea(bitmap, {0, 0, 6, 1}, bitmap, 2, 0);
  EXPECT_EQ(bitmap.Pixel(2, 0), OpaqueRgb(0, 0, 0));
  EXPECT_EQ(bitmap.Pixel(7, 0), OpaqueRgb(0, 5, 0));
  // An area reaching outside the source copies only what exists, at the matching place.
  Bitmap target(4, 4, kPureGreen);
  // The area's corner (-1, -1) maps to target (0, 0), so source (0, 0) lands at (1, 1) and source
  // (1, 1) at (2, 2). Target (0, 0) has no source pixel, and (3, 3) lies beyond the area, so both
  // keep the fill.
  CopyBitmapArea(Numbered(4, 4), {-1, -1, 2, 2}, target, 0, 0);
  EXPECT_EQ(target.Pixel(0, 0), kPureGreen);
  EXPECT_EQ(target.Pixel(1, 1), OpaqueRgb(0, 0, 0));
  EXPECT_EQ(target.Pixel(2, 2), OpaqueRgb(0, 1, 1));
  EXPECT_EQ(target.Pixel(3, 3), kPureGreen);
}

TEST(SurfaceTest, XorCombinesColourBitsAndKeepsTheSurfaceOpaque) {
  // XOR gives F0^FF = 0F, 0F^FF = F0 and 55^00 = 55, while the result stays opaque.
  Bitmap target(1, 1, OpaqueRgb(0xF0, 0x0F, 0x55));
  Bitmap source(1, 1, OpaqueRgb(0xFF, 0xFF, 0x00));
  DrawBitmap(source, target, 0, 0, RasterOp::kXor);
  EXPECT_EQ(target.Pixel(0, 0), OpaqueRgb(0x0F, 0xF0, 0x55));
  DrawBitmap(source, target, 0, 0, RasterOp::kXor);  // twice gives the original back
  EXPECT_EQ(target.Pixel(0, 0), OpaqueRgb(0xF0, 0x0F, 0x55));
}

TEST(SurfaceTest, ResizingKeepsTheTopLeftPartAndBlackensTheRest) {
  // A 3 x 3 bitmap becomes 4 x 2, then 2 x 4. Surviving pixels keep their numbers, and the newly
  // added column or rows are black.
  Bitmap bitmap = Numbered(3, 3);
  bitmap.Resize(4, 2);
  EXPECT_EQ(bitmap.Pixel(2, 1), OpaqueRgb(0, 2, 1));
  EXPECT_EQ(bitmap.Pixel(3, 0), kBlack);
  bitmap.Resize(2, 4);
  EXPECT_EQ(bitmap.Pixel(1, 1), OpaqueRgb(0, 1, 1));
  EXPECT_EQ(bitmap.Pixel(0, 3), kBlack);
}

TEST(SurfaceTest, ScaledRepaintAreasRoundHalvesToEvenAndWidenByTwo) {
  struct Case {
    const char* name;
    Rect rect;
    int surfaceWidth, surfaceHeight, panelWidth, panelHeight;
    Rect expected;
  };
  // Cases for scaling a rectangle from the surface to the panel, rounding halves to even, then
  // widening by 2 on each side. With surface 4 x 4 and panel 2 x 2, the edges 1, 3, 3, 5 scale to
  // 0.5, 1.5, 1.5, 2.5, which round to 0, 2, 2, 2 and widen to (-2, 0, 4, 4). With x scale 3 and y
  // scale 1.5, (10, 10, 20, 20) becomes (28, 13, 62, 32). Extreme edges stay at the extremes, and
  // a panel of no size yields (-2, -2, 2, 2).
  const Case cases[] = {
      {"a surface twice the panel", {0, 0, 10, 10}, 200, 100, 100, 50, {-2, -2, 7, 7}},
      {"halves go to the even neighbour", {1, 3, 3, 5}, 4, 4, 2, 2, {-2, 0, 4, 4}},
      {"a panel larger than the surface", {10, 10, 20, 20}, 100, 100, 300, 150, {28, 13, 62, 32}},
      {"edges at the ends of the range",
       {kMin, kMin, kMax, kMax},
       10,
       10,
       20,
       20,
       {kMin, kMin, kMax, kMax}},
      {"a panel of no size", {5, 5, 9, 9}, 10, 10, 0, 0, {-2, -2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        ScaleInvalidRect(c.rect, c.surfaceWidth, c.surfaceHeight, c.panelWidth, c.panelHeight),
        c.expected);
  }
}

struct RenderProbe {
  // An 8 x 6, 24-bit render whose callbacks record every repaint area and error code in order.
  RenderProbe() : render(8, 6, PixelFormat::k24Bit) {
    render.FOnInvalidate = [this](const Rect& area) { invalidated.push_back(area); };
    render.FOnRenderError = [this](int code) { errors.push_back(code); };
  }
  TRender render;
  std::vector<Rect> invalidated;
  std::vector<int> errors;
};

TEST(SurfaceTest, RenderItRepaintsTheWholeRectangleInTheViewsScale) {
  const Bitmap source(2, 2, OpaqueRgb(1, 2, 3));
  struct Case {
    int renderMode;
    Rect expected;
  };
  // The surface is 8 x 6 and the panel 16 x 3: twice as wide, half as high.
  const Case cases[] = {{kRenderModeNormal, {2, 2, 6, 4}},
                        {kRenderModeFullScreen, {2, -1, 14, 4}},
                        {kRenderModeStretch, {2, -1, 14, 4}},
                        {0, {2, 2, 6, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renderMode);
    RenderProbe probe;
    probe.render.SetViewGeometry(c.renderMode, 16, 3);
    // Only the top-left corner places the 2 x 2 source; the 4 x 2 rectangle is repainted.
    probe.render.RenderIt(&source, {2, 2, 6, 4});
    EXPECT_EQ(probe.invalidated, std::vector<Rect>{c.expected});
    // The source is placed at (2, 2), so (3, 3) is source pixel (1, 1). Column 4 lies past the
    // source's width and keeps the surface's black.
    EXPECT_EQ(probe.render.FbmpMem.Pixel(3, 3), OpaqueRgb(1, 2, 3));
    EXPECT_EQ(probe.render.FbmpMem.Pixel(4, 3), kBlack);
  }
}

// Rectangles from a server may reach to the ends of the range or lie off the surface: the
// repaint covers only their part on it.
TEST(SurfaceTest, OnlyThePartOnTheSurfaceIsRepainted) {
  struct Case {
    Rect area;
    std::vector<Rect> expected;
  };
  // Cases: the full range is clipped to the 8 x 6 surface, a corner area is cut at the far edges,
  // and an area wholly left of the surface or starting at x = 8 gives no repaint.
  const Case cases[] = {{{kMin, kMin, kMax, kMax}, {{0, 0, 8, 6}}},
                        {{6, 4, kMax, kMax}, {{6, 4, 8, 6}}},
                        {{kMin, 2, -1, 3}, {}},
                        {{8, 0, 20, 6}, {}}};
  for (const Case& c : cases) {
    RenderProbe probe;
    // A null source with the invalidate-only flag set, so nothing is drawn and no error is
    // reported.
    probe.render.RenderIt(nullptr, c.area, RasterOp::kCopy, true);
    EXPECT_EQ(probe.invalidated, c.expected);
  }
}

TEST(SurfaceTest, RenderItModes) {
  Bitmap source(2, 1, kPureGreen);
  source.SetPixel(1, 0, OpaqueRgb(0xFF, 0, 0));
  const Rect at{0, 0, 2, 1};

  RenderProbe transparent;
  transparent.render.FbmpMem.Fill(OpaqueRgb(0, 0, 0xFF));
  // With the last flag set, the pure-green source pixel is skipped and leaves the blue fill, while
  // the red pixel is copied.
  transparent.render.RenderIt(&source, at, RasterOp::kCopy, false, false, true);
  EXPECT_EQ(transparent.render.FbmpMem.Pixel(0, 0), OpaqueRgb(0, 0, 0xFF));
  EXPECT_EQ(transparent.render.FbmpMem.Pixel(1, 0), OpaqueRgb(0xFF, 0, 0));

  RenderProbe invalidateOnly;
  invalidateOnly.render.RenderIt(nullptr, at, RasterOp::kCopy, true);
  EXPECT_EQ(invalidateOnly.render.FbmpMem.Pixel(1, 0), kBlack);
  EXPECT_EQ(invalidateOnly.invalidated.size(), 1u);
  EXPECT_TRUE(invalidateOnly.errors.empty());

  RenderProbe copyOnly;
  // The copy-only flag draws the source but reports no repaint.
  copyOnly.render.RenderIt(&source, at, RasterOp::kCopy, false, true);
  EXPECT_EQ(copyOnly.render.FbmpMem.Pixel(1, 0), OpaqueRgb(0xFF, 0, 0));
  EXPECT_TRUE(copyOnly.invalidated.empty());

  RenderProbe closing;
  // While closing, nothing is drawn and no repaint is reported.
  closing.render.FClosing = true;
  closing.render.RenderIt(&source, at);
  EXPECT_EQ(closing.render.FbmpMem.Pixel(1, 0), kBlack);
  EXPECT_TRUE(closing.invalidated.empty());

  RenderProbe missing;  // a drawing without a source fails: error 4, the area still repainted
  missing.render.RenderIt(nullptr, at);
  EXPECT_EQ(missing.errors, std::vector<int>{kRenderInterrupted});
  EXPECT_EQ(missing.invalidated.size(), 1u);
}

TEST(SurfaceTest, PixelFormatsAndColourDepths) {
  // Formats 1 to 6 give 1, 4, 8, 15, 16 and 24 bits. Formats 0, 7, 8, 9 and 255 give 15. 128 + 6
  // and 128 + 1 map like 6 and 1.
  const std::pair<int, int> toBits[] = {{0, 15},       {1, 1},       {2, 4},   {3, 8},  {4, 15},
                                        {5, 16},       {6, 24},      {7, 15},  {8, 15}, {9, 15},
                                        {128 + 6, 24}, {128 + 1, 1}, {255, 15}};
  for (const auto& [format, bits] : toBits)
    EXPECT_EQ(PixelFormatToBits(format), bits) << "pixel format " << format;
  // Depths with no format of their own, such as 32 and 0, fall back to the 15-bit format.
  const std::pair<int, PixelFormat> toFormat[] = {
      {1, PixelFormat::k1Bit},   {4, PixelFormat::k4Bit},   {8, PixelFormat::k8Bit},
      {16, PixelFormat::k16Bit}, {24, PixelFormat::k24Bit}, {15, PixelFormat::k15Bit},
      {32, PixelFormat::k15Bit}, {0, PixelFormat::k15Bit}};
  for (const auto& [bits, format] : toFormat)
    EXPECT_EQ(BitsToPixelFormat(bits), format) << bits << " bits";
}

}  // namespace
}  // namespace qrv
