// Cursor records: shapes with pure green made transparent, the move-only and no-shape
// markers, when the remote cursor is drawn at all, and the standard pointers they select.
#include <gtest/gtest.h>

#include "decoder_fixture.h"

namespace qrv {
namespace {

using namespace test;

// A 2 x 2 shape: pure green (transparent) top-left, red elsewhere.
std::vector<std::uint8_t> Shape() {
  BmpFields fields;
  fields.width = 2;
  fields.height = 2;
  fields.pixels = {0x00FF00, 0xFF0000, 0xFF0000, 0xFF0000};
  return MakeBmp(fields);
}

UpdateContext ViewOnly() {
  return {};
}  // remote cursor mode 0, not in full control

std::vector<std::uint8_t> Block(const CursorFields& fields) {
  std::vector<std::uint8_t> block;
  AddCursor(block, fields);
  return block;
}

TEST(CursorRecordsTest, AShapeIsLoadedWithPureGreenTransparent) {
  DecoderFixture f;
  f.Apply(Block({.size = 16, .boxLeft = 5, .boxTop = 7, .shape = Shape()}), ViewOnly());
  ASSERT_TRUE(f.render.FCursorBMP.has_value());
  EXPECT_EQ(f.render.FCursorBMP->Pixel(0, 0), kTransparent);
  EXPECT_EQ(f.render.FCursorBMP->Pixel(1, 1), OpaqueRgb(0xFF, 0, 0));
  EXPECT_EQ(f.render.FCursorRect, (Rect{5, 7, 21, 23}));
  EXPECT_EQ(f.invalidated, (std::vector<Rect>{{5, 7, 21, 23}}));
  EXPECT_TRUE(f.Filled({0, 0, 32, 24}, 0));  // the cursor is painted over, never into, the picture
}

TEST(CursorRecordsTest, MarkersMoveAndRemoveTheCursor) {
  DecoderFixture f;
  f.Apply(Block({.size = 4, .boxLeft = 1, .boxTop = 1, .shape = Shape()}), ViewOnly());
  const Bitmap shape = *f.render.FCursorBMP;

  // 777: a new place, the same shape; the old and the new box are repainted.
  f.Apply(Block({.marker = kCursorMoveOnly, .size = 4, .boxLeft = 10, .boxTop = 2}), ViewOnly());
  ASSERT_TRUE(f.render.FCursorBMP.has_value());
  EXPECT_EQ(*f.render.FCursorBMP, shape);
  EXPECT_EQ(f.render.FCursorRect, (Rect{10, 2, 14, 6}));
  EXPECT_EQ(f.invalidated, (std::vector<Rect>{{1, 1, 5, 5}, {10, 2, 14, 6}}));

  // Size 0 changes nothing drawn.
  f.Apply(Block({.size = 0, .boxLeft = 20, .boxTop = 20, .shape = Shape()}), ViewOnly());
  EXPECT_EQ(f.render.FCursorRect, (Rect{10, 2, 14, 6}));
  EXPECT_TRUE(f.invalidated.empty());

  // 888: no cursor; only the old box is repainted.
  f.Apply(Block({.marker = kCursorNoShape, .size = 4, .boxLeft = 0, .boxTop = 0}), ViewOnly());
  EXPECT_FALSE(f.render.FCursorBMP.has_value());
  EXPECT_TRUE(f.render.FCursorRect.IsEmpty());
  EXPECT_TRUE(f.decoder.DrawnCursorBox().IsEmpty());
  EXPECT_EQ(f.invalidated, (std::vector<Rect>{{10, 2, 14, 6}}));
}

TEST(CursorRecordsTest, TheRemoteCursorIsDrawnByItsModeAndTheControlMode) {
  struct Case {
    int remoteCursorMode;
    bool fullControl;
    bool drawn;
  };
  const Case cases[] = {{0, false, true}, {0, true, false},  {1, false, true},
                        {1, true, true},  {2, false, false}, {2, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.remoteCursorMode << ", full control " << c.fullControl);
    DecoderFixture f;
    UpdateContext context;
    context.remoteCursorMode = c.remoteCursorMode;
    context.fullControl = c.fullControl;
    f.Apply(Block({.size = 4, .boxLeft = 1, .boxTop = 1, .shape = Shape()}), context);
    f.Apply(Block({.marker = kCursorMoveOnly, .size = 4, .boxLeft = 3, .boxTop = 3}), context);
    EXPECT_EQ(f.render.FCursorBMP.has_value(), c.drawn);
    EXPECT_EQ(f.render.FCursorRect, (c.drawn ? Rect{3, 3, 7, 7} : Rect{}));
    EXPECT_EQ(f.invalidated,
              c.drawn ? (std::vector<Rect>{{1, 1, 5, 5}, {3, 3, 7, 7}}) : std::vector<Rect>{});
  }
}

// A shape that came while the cursor was not drawn shows with the first record after the
// window switched to view only; a record after the switch back hides it again.
TEST(CursorRecordsTest, AShapeKeptWhileHiddenShowsWhenTheModeChanges) {
  DecoderFixture f;
  UpdateContext fullControl;
  fullControl.fullControl = true;
  f.Apply(Block({.size = 4, .boxLeft = 1, .boxTop = 1, .shape = Shape()}), fullControl);
  EXPECT_FALSE(f.render.FCursorBMP.has_value());
  f.Apply(Block({.marker = kCursorMoveOnly, .size = 4, .boxLeft = 3, .boxTop = 3}), ViewOnly());
  ASSERT_TRUE(f.render.FCursorBMP.has_value());
  EXPECT_EQ(f.render.FCursorBMP->Pixel(1, 1), OpaqueRgb(0xFF, 0, 0));
  EXPECT_EQ(f.render.FCursorRect, (Rect{3, 3, 7, 7}));
  f.Apply(Block({.marker = kCursorMoveOnly, .size = 4, .boxLeft = 5, .boxTop = 5}), fullControl);
  EXPECT_FALSE(f.render.FCursorBMP.has_value());
  EXPECT_TRUE(f.render.FCursorRect.IsEmpty());
  EXPECT_EQ(f.invalidated, (std::vector<Rect>{{3, 3, 7, 7}}));
}

TEST(CursorRecordsTest, StandardPointersFollowTheNumberInFullControlWithTheRemoteShape) {
  using P = StandardPointer;
  struct Case {
    const char* name;
    bool fullControl;
    int localCursorMode;
    std::vector<P> expected;
  };
  const Case cases[] = {
      {"full control, remote shape",
       true,
       0,
       {P::kArrow, P::kTextBeam, P::kSizeAll, P::kSizeAll, P::kHelp}},
      {"view only", false, 0, {}},
      {"a local dot", true, 1, {}},
      {"the local arrow", true, 2, {}},
  };
  // -1 reads as 0; a repeated number is not applied again; 16 is no pointer; 5 and 11 are both
  // "size all"; a move-only record carries no number.
  const std::int32_t numbers[] = {-1, 0, 1, 1, 16, 11, 5, 15};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderFixture f;
    UpdateContext context;
    context.fullControl = c.fullControl;
    context.localCursorMode = c.localCursorMode;
    std::vector<std::uint8_t> block;
    for (const std::int32_t number : numbers) {
      AddCursor(block, {.number = number});
      AddCursor(block, {.number = 3, .marker = kCursorMoveOnly});
    }
    f.Apply(block, context);
    EXPECT_EQ(f.pointers, c.expected);
  }
}

}  // namespace
}  // namespace qrv
