// The view panel's layout and the mouse position mapping.
#include <gtest/gtest.h>

#include "core/screen/view_layout.h"

namespace qrv {
namespace {

TEST(ViewLayoutTest, NormalModeCentresWhereThePictureFitsAndScrollsWhereItDoesNot) {
  ViewLayoutInput in;
  in.renderMode = 1;
  in.bitmapWidth = 1024;
  in.bitmapHeight = 768;
  in.clientWidth = 1030;  // offset 3: 5 or less counts as 0
  in.clientHeight = 700;  // smaller: placed by the scroll position
  in.scrollY = 40;
  EXPECT_EQ(UpdateViewLayout(in), (PanelPlacement{0, -40, 1024, 768}));
  in.clientWidth = 1100;
  in.clientHeight = 800;
  EXPECT_EQ(UpdateViewLayout(in), (PanelPlacement{38, 16, 1024, 768}));
}

TEST(ViewLayoutTest, ScaledModesKeepProportionsAndCentre) {
  ViewLayoutInput in;
  in.bitmapWidth = 1600;
  in.bitmapHeight = 1200;
  in.boxWidth = 1000;
  in.boxHeight = 900;
  in.renderMode = 3;
  EXPECT_EQ(UpdateViewLayout(in), (PanelPlacement{0, 75, 1000, 750}));
  in.renderMode = 2;
  in.constProportions = true;
  EXPECT_EQ(UpdateViewLayout(in), (PanelPlacement{0, 75, 1000, 750}));
  in.boxWidth = 1400;  // wider than the picture's ratio: as high as the box
  EXPECT_EQ(UpdateViewLayout(in), (PanelPlacement{100, 0, 1200, 900}));
  in.constProportions = false;
  EXPECT_EQ(UpdateViewLayout(in), (PanelPlacement{0, 0, 1400, 900}));
}

TEST(ViewLayoutTest, MousePositionsScaleToTheFullRangeAndHoldAtTheEdges) {
  EXPECT_EQ(MapMouseCoordinate(0, 1024), 0u);
  EXPECT_EQ(MapMouseCoordinate(1023, 1024), 65471u);  // round(1023 * 65535 / 1024)
  EXPECT_EQ(MapMouseCoordinate(512, 1024), 32768u);   // 32767.5 rounds to even
  EXPECT_EQ(MapMouseCoordinate(1024, 1024), 65535u);
  EXPECT_EQ(MapMouseCoordinate(-20, 1024), 0u);
  EXPECT_EQ(MapMouseCoordinate(5000, 1024), 65535u);
  EXPECT_EQ(MapMouseCoordinate(10, 0), 0u);
}

}  // namespace
}  // namespace qrv

namespace qrv {
namespace {

TEST(EdgeScrollTest, ThePointerInTheOuterFifthScrollsAndIsHeldAtTheBand) {
  EdgeScrollInput in;
  in.boxWidth = 1000;  // bands of 200 x 100
  in.boxHeight = 500;
  in.horizontalBar = in.verticalBar = true;
  in.maxScrollX = 600;
  in.maxScrollY = 300;
  in.scrollX = 100;
  in.scrollY = 100;

  in.x = 950;  // right band, seen there before
  in.y = 250;
  in.lastX = 900;
  in.lastY = 250;
  EdgeScrollStep step = EdgeScroll(in);
  EXPECT_EQ(step.scrollByX, 150);
  EXPECT_TRUE(step.movePointer);
  EXPECT_EQ(step.pointerX, 800);
  EXPECT_EQ(step.pointerY, 250);
  EXPECT_EQ(step.lastX, 950);

  in.lastX = 500;  // entering the band: nothing scrolls yet
  EXPECT_EQ(EdgeScroll(in), (EdgeScrollStep{0, 0, false, 0, 0, 950, 250}));

  in.x = 50;  // left band, already at the left end: nothing to scroll
  in.lastX = 60;
  in.scrollX = 0;
  EXPECT_EQ(EdgeScroll(in).scrollByX, 0);

  in.x = 500;  // bottom band moving down scrolls by the move
  in.lastX = 500;
  in.y = 480;
  in.lastY = 460;
  step = EdgeScroll(in);
  EXPECT_EQ(step.scrollByY, 20);
  EXPECT_EQ(step.pointerY, 460);
  EXPECT_EQ(step.lastY, 480);

  in.horizontalBar = in.verticalBar = false;  // nothing to scroll without bars
  EXPECT_EQ(EdgeScroll(in), (EdgeScrollStep{0, 0, false, 0, 0, 500, 460}));
}

}  // namespace
}  // namespace qrv
