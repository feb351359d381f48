// The update decoder on blocks built record by record: pictures, the window cache, reset and
// clear records, the size and flags indications, and the order records are applied in.
#include "core/screen/update_decoder.h"

#include <gtest/gtest.h>

#include "core/screen/render_error.h"
#include "decoder_fixture.h"

namespace qrv {
namespace {

using namespace test;

// Colours are 0xRRGGBB. Filled and the tests treat 0 as black, the colour of pixels never drawn.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                        kYellow = 0xFFFF00;
// The fixture's whole screen, 32 x 24 as the scaled-view test states.
const Rect kWhole{0, 0, DecoderFixture::kWidth, DecoderFixture::kHeight};

// Order matters within one block: the window is created after the red fill, so the background it
// saves is red. Hiding it later restores red over the black fill. The cursor box is boxLeft,
// boxTop plus size 2, giving {3, 5, 5, 7}.
TEST(UpdateDecoderTest, AppliesRecordsInOrderSoAWindowSavesThePictureJustDrawn) {
  DecoderFixture f;
  const Rect window{4, 4, 12, 10};
  std::vector<std::uint8_t> block;
  AddSolid(block, window, kRed);
  AddWindow(block, kCreated, 7, window);
  AddCursor(block, {.number = 0,
                    .marker = 0,
                    .size = 2,
                    .boxLeft = 3,
                    .boxTop = 5,
                    .shape = SolidBmp(2, 2, kBlue)});
  f.Apply(block);

  ASSERT_EQ(f.decoder.Cache().Size(), 1u);
  // Hiding the window shows what was under it when it was created: the red picture.
  f.render.FbmpMem.Fill(kBlack);
  f.Apply([&] {
    std::vector<std::uint8_t> hide;
    AddWindow(hide, kHidden, 7);
    return hide;
  }());
  EXPECT_TRUE(f.Filled(window, kRed));
  ASSERT_TRUE(f.render.FCursorBMP.has_value());
  EXPECT_EQ(f.render.FCursorRect, (Rect{3, 5, 5, 7}));
}

// invalidated records repaint rectangles in order. A created window adds nothing, while a shown
// window repaints its own rectangle, here {0, 0, 4, 4} again.
TEST(UpdateDecoderTest, EachRecordRepaintsOnlyItsOwnRectangle) {
  DecoderFixture f;
  std::vector<std::uint8_t> block;
  AddSolid(block, {0, 0, 4, 4}, kRed);
  AddWindow(block, kCreated, 1, {0, 0, 4, 4});  // draws nothing
  AddSolid(block, {10, 2, 14, 3}, kGreen);
  AddWindow(block, kShown, 1);
  f.Apply(block);
  EXPECT_EQ(f.invalidated, (std::vector<Rect>{{0, 0, 4, 4}, {10, 2, 14, 3}, {0, 0, 4, 4}}));
}

// The cached picture is 8 x 6, yellow in its top-left 4 x 3.
TEST(UpdateDecoderTest, AMovedWindowOfANewSizeKeepsTheTopLeftOfItsPicture) {
  DecoderFixture f;
  const Rect place{0, 0, 8, 6};
  // The window's picture: a yellow 4 x 3 top-left quarter, white elsewhere.
  BmpFields picture;
  picture.width = 8;
  picture.height = 6;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      picture.pixels.push_back(x < 4 && y < 3 ? kYellow : kWhite);
  std::vector<std::uint8_t> block;
  AddSolid(block, kWhole, kBlue);
  AddWindow(block, kCreated, 1, place);
  AddPicture(block, place, MakeBmp(picture), {.type = kWindowPicture, .id = 1});
  f.Apply(block);

  // Smaller: the top-left 6 x 3 of the picture at the new place, the old place restored.
  block.clear();
  // Shrinking to 6 x 3 keeps picture columns 0..5 and rows 0..2. That is yellow at x 10..13 and
  // white at 14..15. The saved blue goes back at the old place, and the new place is repainted
  // before the old one.
  const Rect smaller{10, 10, 16, 13};
  AddWindow(block, kMoved, 1, smaller);
  f.Apply(block);
  EXPECT_TRUE(f.Filled({10, 10, 14, 13}, kYellow));
  EXPECT_TRUE(f.Filled({14, 10, 16, 13}, kWhite));
  EXPECT_TRUE(f.Filled(place, kBlue));
  EXPECT_EQ(f.invalidated, (std::vector<Rect>{smaller, place}));

  // Larger: what the picture never had is black; the place it left shows blue again.
  block.clear();
  // The picture was cut to 6 x 3 by the previous move, so growing to 10 x 8 shows it only at
  // 20..25 by 0..2. The rest, never held, is black, and the smaller place gets its saved blue
  // back.
  const Rect larger{20, 0, 30, 8};
  AddWindow(block, kMoved, 1, larger);
  f.Apply(block);
  EXPECT_TRUE(f.Filled({20, 0, 24, 3}, kYellow));
  EXPECT_TRUE(f.Filled({24, 0, 26, 3}, kWhite));
  EXPECT_TRUE(f.Filled({26, 0, 30, 8}, 0));
  EXPECT_TRUE(f.Filled({20, 3, 30, 8}, 0));
  EXPECT_TRUE(f.Filled(smaller, kBlue));
}

// Each move restores the old place's saved background and saves the new place's. Going back from
// the green to the blue leaves green at 20..23 and red only at 8..11.
TEST(UpdateDecoderTest, AWindowDraggedAtItsSizeRestoresWhatItUncovers) {
  DecoderFixture f;
  std::vector<std::uint8_t> block;
  AddSolid(block, {0, 0, 16, 24}, kBlue);
  AddSolid(block, {16, 0, 32, 24}, kGreen);
  AddWindow(block, kCreated, 1, {0, 0, 4, 4});
  AddSolid(block, {0, 0, 4, 4}, kRed, {.type = kWindowPicture, .id = 1});
  AddWindow(block, kMoved, 1, {20, 0, 24, 4});  // over green
  AddWindow(block, kMoved, 1, {8, 0, 12, 4});   // back over blue
  f.Apply(block);
  EXPECT_TRUE(f.Filled({0, 0, 8, 4}, kBlue));
  EXPECT_TRUE(f.Filled({8, 0, 12, 4}, kRed));
  EXPECT_TRUE(f.Filled({12, 0, 16, 4}, kBlue));
  EXPECT_TRUE(f.Filled({16, 0, 32, 4}, kGreen));
}

// Hidden restores the background but keeps the entry. Shown redraws the cached red, and closed
// restores blue and drops the entry and its bytes.
TEST(UpdateDecoderTest, HiddenShownAndClosedWindows) {
  DecoderFixture f;
  const Rect window{2, 2, 6, 6};
  std::vector<std::uint8_t> block;
  AddSolid(block, kWhole, kBlue);
  AddWindow(block, kCreated, 2, window);
  AddSolid(block, window, kRed, {.type = kWindowPicture2, .id = 2});
  f.Apply(block);
  ASSERT_TRUE(f.Filled(window, kRed));

  const auto apply = [&](std::uint8_t type) {
    std::vector<std::uint8_t> one;
    AddWindow(one, type, 2);
    f.Apply(one);
  };
  apply(kHidden);
  EXPECT_TRUE(f.Filled(window, kBlue));
  EXPECT_EQ(f.decoder.Cache().Size(), 1u);
  apply(kShown);
  EXPECT_TRUE(f.Filled(window, kRed));
  apply(kClosed);
  EXPECT_TRUE(f.Filled(window, kBlue));
  EXPECT_EQ(f.decoder.Cache().Size(), 0u);
  EXPECT_EQ(f.decoder.Cache().Bytes(), 0u);
  // The final empty invalidated list shows that invalidated holds only the last Apply's
  // rectangles. A shown record for an unknown id repaints nothing.
  apply(kShown);  // the id is gone: nothing happens
  EXPECT_TRUE(f.Filled(window, kBlue));
  EXPECT_TRUE(f.invalidated.empty());
}

// A window picture is clipped to the cached window. {8, 8, 14, 14} meets {4, 4, 10, 10} only in
// {8, 8, 10, 10}, and the rest of it is dropped rather than drawn. An unknown id changes neither
// the screen nor the cache.
TEST(UpdateDecoderTest, AWindowPictureUpdatesOnlyTheOverlapOfTheCachedPicture) {
  DecoderFixture f;
  const Rect window{4, 4, 10, 10};
  std::vector<std::uint8_t> block;
  AddWindow(block, kCreated, 3, window);
  AddSolid(block, window, kWhite, {.type = kWindowPicture, .id = 3});
  AddSolid(block, {8, 8, 14, 14}, kRed, {.type = kWindowPicture, .id = 3});   // reaches outside
  AddSolid(block, {0, 0, 2, 2}, kGreen, {.type = kWindowPicture, .id = 99});  // unknown id
  AddSolid(block, kWhole, kBlue);                                             // over everything
  AddWindow(block, kShown, 3);
  f.Apply(block);
  EXPECT_TRUE(f.Filled({4, 4, 10, 8}, kWhite));
  EXPECT_TRUE(f.Filled({4, 8, 8, 10}, kWhite));
  EXPECT_TRUE(f.Filled({8, 8, 10, 10}, kRed));
  EXPECT_TRUE(f.Filled({10, 8, 14, 14}, kBlue));
  EXPECT_EQ(f.decoder.Cache().Size(), 1u);
}

// kWindowRect moves only the cached entry, so the screen stays green. The saved blue then follows
// the entry, and hiding it repaints just the new rectangle.
TEST(UpdateDecoderTest, AWindowRectangleRecordMovesTheEntryWithoutDrawing) {
  DecoderFixture f;
  std::vector<std::uint8_t> block;
  AddSolid(block, kWhole, kBlue);
  AddWindow(block, kCreated, 4, {0, 0, 4, 4});  // saves blue
  AddSolid(block, kWhole, kGreen);
  AddWindow(block, kWindowRect, 4, {20, 10, 24, 14});
  f.Apply(block);
  EXPECT_TRUE(f.Filled(kWhole, kGreen));
  block.clear();
  AddWindow(block, kHidden, 4);  // the saved background goes to the new rectangle
  f.Apply(block);
  EXPECT_TRUE(f.Filled({20, 10, 24, 14}, kBlue));
  EXPECT_TRUE(f.Filled({0, 0, 4, 4}, kGreen));
  EXPECT_EQ(f.invalidated, (std::vector<Rect>{{20, 10, 24, 14}}));
}

TEST(UpdateDecoderTest, WindowsReachingOffTheScreenKeepTheirWholeRectangle) {
  DecoderFixture f;
  // A maximised window reaches past every edge; a minimised one lies far outside.
  const Rect maximised{-4, -4, DecoderFixture::kWidth + 4, DecoderFixture::kHeight + 4};
  // A 160 x 30 window wholly off the screen. Showing it draws nothing visible.
  const Rect minimised{-32000, -32000, -31840, -31970};
  std::vector<std::uint8_t> block;
  AddSolid(block, kWhole, kBlue);
  AddWindow(block, kCreated, 5, maximised);
  AddWindow(block, kCreated, 6, minimised);
  AddSolid(block, kWhole, kRed, {.type = kWindowPicture, .id = 5});
  AddWindow(block, kShown, 6);
  AddWindow(block, kHidden, 5);
  f.Apply(block);
  EXPECT_TRUE(f.Filled(kWhole, kBlue));
  EXPECT_EQ(f.decoder.Cache().Size(), 2u);
  // Restored to a normal size at the top-left: the picture keeps its own top-left corner,
  // which lay off the screen and so is black.
  block.clear();
  // Window picture pixel (0, 0) lay at screen (-4, -4), which kWhole never covered. The first 4
  // rows and columns are therefore black, and red starts at screen 4, 4.
  AddWindow(block, kMoved, 5, {0, 0, 8, 8});
  f.Apply(block);
  EXPECT_TRUE(f.Filled({0, 0, 8, 4}, 0));
  EXPECT_TRUE(f.Filled({4, 4, 8, 8}, kRed));
}

// left == right makes an empty rectangle; left > right, as in the window, makes an inverted one.
// Both are dropped before anything else in the record is looked at, and the block carries on to
// the red fill.
TEST(UpdateDecoderTest, EmptyOrInvertedRectanglesAreSkippedWhole) {
  DecoderFixture f;
  std::vector<std::uint8_t> block;
  RecordFields empty;  // a picture over nothing: its payload is skipped unread
  empty.type = kPicture;
  empty.left = empty.right = 5;
  empty.bottom = 5;
  empty.serverWidth = 9999;  // not even its screen size is looked at
  AppendRecord(block, empty, {1, 2, 3, 4, 5});
  AddWindow(block, kCreated, 1, {6, 6, 2, 8});  // inverted
  AddSolid(block, {0, 0, 2, 2}, kRed);
  const BlockOutcome outcome = f.Apply(block);
  EXPECT_EQ(f.decoder.Cache().Size(), 0u);
  EXPECT_FALSE(outcome.sizeChanged);
  EXPECT_TRUE(f.Filled({0, 0, 2, 2}, kRed));
}

// After the reset, the hide of id 1 finds no entry and repaints nothing. The only invalidation is
// the green fill's.
TEST(UpdateDecoderTest, AResetWithTheSameSizeAndColoursOnlyEmptiesTheCache) {
  DecoderFixture f;
  std::vector<std::uint8_t> block;
  AddSolid(block, kWhole, kGreen);
  AddWindow(block, kCreated, 1, {0, 0, 4, 4});
  AddWindow(block, kCreated, 2, {4, 4, 8, 8});
  AddReset(block, DecoderFixture::kWidth, DecoderFixture::kHeight, DecoderFixture::kColorFormat);
  AddWindow(block, kHidden, 1);
  const BlockOutcome outcome = f.Apply(block);
  EXPECT_EQ(f.decoder.Cache().Size(), 0u);
  EXPECT_FALSE(outcome.sizeChanged);
  EXPECT_TRUE(f.Filled(kWhole, kGreen));
  EXPECT_EQ(f.invalidated, (std::vector<Rect>{kWhole}));  // the picture only
}

// A new colour format alone reports sizeChanged but keeps the pixels. A new size keeps the
// overlap, 32 x 20, and blackens the new columns 32..39.
TEST(UpdateDecoderTest, AResetWithOtherColoursOrSizeChangesTheSurface) {
  DecoderFixture f;
  std::vector<std::uint8_t> block;
  AddSolid(block, kWhole, kGreen);
  AddReset(block, DecoderFixture::kWidth, DecoderFixture::kHeight, 5);
  EXPECT_TRUE(f.Apply(block).sizeChanged);
  EXPECT_EQ(f.decoder.CurrentColorFormat(), 5);
  EXPECT_TRUE(f.Filled(kWhole, kGreen));  // the same size keeps the picture

  block.clear();
  AddReset(block, 40, 20, 5);
  EXPECT_TRUE(f.Apply(block).sizeChanged);
  EXPECT_EQ(f.Surface().Width(), 40);
  EXPECT_EQ(f.Surface().Height(), 20);
  EXPECT_EQ(f.decoder.ServerWidth(), 40);
  EXPECT_TRUE(f.Filled({0, 0, 32, 20}, kGreen));
  EXPECT_TRUE(f.Filled({32, 0, 40, 20}, 0));
}

// The resize happens before the record is drawn, since {30, 20, 40, 30} lies outside the 32 x 24
// surface. Two resizes in one block still give a single true sizeChanged. A block at the size
// already in use gives false.
TEST(UpdateDecoderTest, APictureForAnotherScreenSizeResizesFirstAndIsReportedOnce) {
  DecoderFixture f;
  std::vector<std::uint8_t> block;
  // Drawn where only the larger screen has pixels.
  AddSolid(block, {30, 20, 40, 30}, kRed, {.serverWidth = 40, .serverHeight = 30});
  AddSolid(block, {40, 0, 48, 8}, kBlue, {.serverWidth = 48, .serverHeight = 30});
  const BlockOutcome outcome = f.Apply(block);
  EXPECT_TRUE(outcome.sizeChanged);
  EXPECT_EQ(f.Surface().Width(), 48);
  EXPECT_EQ(f.Surface().Height(), 30);
  EXPECT_TRUE(f.Filled({30, 20, 40, 30}, kRed));
  EXPECT_TRUE(f.Filled({40, 0, 48, 8}, kBlue));

  block.clear();
  AddSolid(block, {0, 0, 1, 1}, kRed, {.serverWidth = 48, .serverHeight = 30});
  EXPECT_FALSE(f.Apply(block).sizeChanged);
}

// Only picture records count; the trailing window record does not. The last picture's flags are
// compared with context.connectionFlags, so 0x2A then 0x22 ends equal to the connection's and
// reports no change.
TEST(UpdateDecoderTest, TheFlagsIndicationFollowsTheLastPictureOfTheBlock) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> pictureFlags;
    bool changed;
    std::uint32_t flags;
  };
  const std::uint32_t connection = 0x22;
  const Case cases[] = {
      {"no picture", {}, false, 0},
      {"other flags", {0x2A}, true, 0x2A},
      {"other flags, then the connection's", {0x2A, 0x22}, false, 0x22},
      {"the connection's, then other flags", {0x22, 0x08}, true, 0x08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderFixture f;
    std::vector<std::uint8_t> block;
    for (std::uint32_t flags : c.pictureFlags)
      AddSolid(block, {0, 0, 1, 1}, kRed, {.flags = flags});
    AddWindow(block, kCreated, 1, {0, 0, 2, 2});
    UpdateContext context;
    context.connectionFlags = connection;
    const BlockOutcome outcome = f.Apply(block, context);
    EXPECT_EQ(outcome.flagsChanged, c.changed);
    EXPECT_EQ(outcome.flags, c.flags);
  }
}

// The clear record reports sizeChanged in both generations. Only the current generation blackens
// the picture.
TEST(UpdateDecoderTest, ClearBlackensThePictureInTheCurrentGenerationOnly) {
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "current");
    DecoderFixture f({.legacyGeneration = legacy});
    std::vector<std::uint8_t> block;
    AddSolid(block, kWhole, kGreen);
    AddWindow(block, kClear, 0);
    EXPECT_TRUE(f.Apply(block).sizeChanged);
    EXPECT_TRUE(f.Filled(kWhole, legacy ? kGreen : 0));
  }
}

// A picture record with a non-empty rectangle but no payload is skipped. Its flags of 0x55 are not
// taken up, and only the legacy generation reports kRenderInterrupted.
TEST(UpdateDecoderTest, AnEmptyPictureIsSkippedAndTheLegacyGenerationReportsIt) {
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "current");
    DecoderFixture f({.legacyGeneration = legacy});
    std::vector<std::uint8_t> block;
    RecordFields empty;
    empty.type = kPicture;
    empty.right = empty.bottom = 4;
    empty.serverWidth = 1;  // not looked at either
    empty.flags = 0x55;
    AppendRecord(block, empty);
    AddSolid(block, {0, 0, 2, 2}, kRed);  // and the block carries on
    const BlockOutcome outcome = f.Apply(block);
    EXPECT_TRUE(f.Filled({0, 0, 2, 2}, kRed));
    EXPECT_FALSE(outcome.flagsChanged);
    EXPECT_EQ(f.errors, legacy ? std::vector<int>{kRenderInterrupted} : std::vector<int>{});
  }
}

// Unknown types 12 and 255, and a created-window record, all ignore dataLength. Were 1000 or 36
// bytes skipped, the red fill and the cache entry would be lost.
TEST(UpdateDecoderTest, LaterRecordTypesAndPayloadlessRecordsAreReadHeaderOnly) {
  DecoderFixture f;
  std::vector<std::uint8_t> block;
  for (const std::uint8_t type : {std::uint8_t{12}, std::uint8_t{255}}) {
    RecordFields later;
    later.type = type;
    later.dataLength = 1000;  // not a payload: the next record follows the header
    AppendRecord(block, later);
  }
  RecordFields created;
  created.type = kCreated;
  created.id = 9;
  created.right = created.bottom = 2;
  created.dataLength = 36;
  AppendRecord(block, created);
  AddSolid(block, {0, 0, 3, 3}, kRed);
  f.Apply(block);
  EXPECT_TRUE(f.Filled({0, 0, 3, 3}, kRed));
  EXPECT_EQ(f.decoder.Cache().Size(), 1u);
}

// At half scale {0, 0, 10, 10} becomes {0, 0, 5, 5}, which is then widened by two pixels on every
// side to {-2, -2, 7, 7}.
TEST(UpdateDecoderTest, AScaledViewRepaintsTheScaledAndWidenedRectangle) {
  DecoderFixture f;
  // The surface (32 x 24) is twice as wide and twice as high as the panel.
  f.render.SetViewGeometry(kRenderModeStretch, 16, 12);
  std::vector<std::uint8_t> block;
  AddSolid(block, {0, 0, 10, 10}, kRed);
  f.Apply(block);
  EXPECT_EQ(f.invalidated, (std::vector<Rect>{{-2, -2, 7, 7}}));
}

// While closing, the picture's payload is still read and its flags of 3 are reported, but nothing
// is drawn. Processing stops at the window record, so neither the cache entry nor the 40 x 40
// reset takes effect.
TEST(UpdateDecoderTest, AClosingSurfaceSkipsTheRestOfTheBlockAtAWindowRecord) {
  DecoderFixture f;
  f.render.FClosing = true;
  std::vector<std::uint8_t> block;
  AddSolid(block, {0, 0, 4, 4}, kRed, {.flags = 3});  // read, but nothing is drawn
  AddWindow(block, kCreated, 1, {0, 0, 4, 4});
  AddReset(block, 40, 40, 1);
  const BlockOutcome outcome = f.Apply(block);
  EXPECT_TRUE(f.Filled(kWhole, 0));
  EXPECT_TRUE(outcome.flagsChanged);
  EXPECT_EQ(f.decoder.Cache().Size(), 0u);
  EXPECT_FALSE(outcome.sizeChanged);
  EXPECT_EQ(f.decoder.ServerWidth(), DecoderFixture::kWidth);
}

// A requested stop still resizes the surface to 36 wide and reports both indications. Only the
// drawing of pixels is left out.
TEST(UpdateDecoderTest, AStoppedSessionStillTakesSizesAndFlagsButDrawsNoPicture) {
  DecoderFixture f;
  std::stop_source stop;
  stop.request_stop();
  UpdateContext context;
  context.stop = stop.get_token();
  std::vector<std::uint8_t> block;
  AddSolid(block, {0, 0, 4, 4}, kRed, {.flags = 1, .serverWidth = 36, .serverHeight = 24});
  const BlockOutcome outcome = f.Apply(block, context);
  EXPECT_TRUE(outcome.sizeChanged);
  EXPECT_TRUE(outcome.flagsChanged);
  EXPECT_EQ(f.Surface().Width(), 36);
  EXPECT_TRUE(f.Filled({0, 0, 4, 4}, 0));
}

}  // namespace
}  // namespace qrv
