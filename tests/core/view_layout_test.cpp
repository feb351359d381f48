// The view panel's layout and the mouse position mapping.
#include <gtest/gtest.h>

#include "screen/view_layout.h"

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
