// Remote-screen sessions of both generations against the server peer's synthetic desktop.
#include <random>

#include "core/base/error_table.h"
#include "core/screen/virtual_keys.h"
#include "render_session_fixture.h"
#include "server/screen/screen_session.h"
#include "server/screen/synthetic_desktop.h"

namespace qrv::test {
namespace {

using server::ScreenSessionState;
using server::SyntheticDesktop;

// Server versions for the two generations; Legacy() and the instantiation's name generator both
// sort them by comparing with kFirstFullDuplexServer.
constexpr std::int32_t kCurrentServer = 4120;
constexpr std::int32_t kLegacyServer = 4099;
// Compared as exact 32-bit pixel values, which works because the fixture asks for 24-bit colour,
// so colours arrive unchanged.
constexpr std::uint32_t kFocusedTitle = 0xFF0050A0u;
constexpr std::uint32_t kTextColour = 0xFF101010u;

// Both generations: the parameter is the server's version.
class RenderSessionTest : public RenderSessionFixture,
                          public ::testing::WithParamInterface<std::int32_t> {
 protected:
  // True for versions below kFirstFullDuplexServer; most tests branch on it to expect the legacy
  // or the current negotiation.
  bool Legacy() const { return GetParam() < kFirstFullDuplexServer; }

  // Whether the surface shows the text in the scene's text window.
  bool SurfaceShowsText(const std::string& text) {
    // Draws the text in kTextColour onto a black bitmap at the scene's text origin, then requires
    // every pixel that came out in that colour to match the surface; pixels the glyphs leave black
    // are not checked.
    SyntheticDesktop scene(kScreenWidth, kScreenHeight);
    Bitmap expected(kScreenWidth, kScreenHeight, kBlack);
    const server::ScenePoint origin = scene.TextOrigin();
    SyntheticDesktop::DrawText(expected, origin.x, origin.y, text, kTextColour);
    std::scoped_lock lock(render_->FRenderLocker);
    // A surface of another width has no picture to compare yet, and indexing it with the scene's
    // size could read outside it.
    if (render_->FbmpMem.Width() != kScreenWidth) return false;
    int glyphPixels = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (expected.Pixel(x, y) == kTextColour) {
          ++glyphPixels;
          if (render_->FbmpMem.Pixel(x, y) != kTextColour) return false;
        }
    // With no glyph pixels (empty text, or text outside the bitmap) the loop proves nothing, so
    // this returns false rather than true.
    return glyphPixels > 0;
  }
};

TEST_P(RenderSessionTest, NegotiatesDrawsTheServersPictureAndEndsWithTheEndCode) {
  StartServer(GetParam());
  StartSession();
  // Three applied blocks mean the negotiation is done and pictures are flowing, so the server's
  // session record is complete enough to inspect.
  ASSERT_TRUE(WaitForBlocks(3));
  EXPECT_EQ(thread_->LegacyGeneration(), Legacy());
  const auto session = Session();
  ASSERT_NE(session, nullptr);
  const ScreenSessionState negotiated = session->Snapshot();
  EXPECT_EQ(negotiated.legacy, Legacy());
  if (Legacy()) {
    // 24 matches the fixture's colour depth 6 and 3 and 25 its CPUUsage and FFPS; index 3 holds
    // the flags, as the overlay test reads it.
    const std::array<std::int32_t, 6> expected = {24, 3, 25, 0, 1, 1};
    EXPECT_EQ(negotiated.legacyIntegers, expected);
  } else {
    // The console's part filled in, the server's bytes 15 to 23 sent back unchanged.
    EXPECT_EQ(negotiated.receivedParams[0], 24);
    // Index 5 carries the FPS of 25, and indexes 13 and 14 must both be 1; the overlay test reads
    // the flags at index 9.
    EXPECT_EQ(negotiated.receivedParams[5], 25);
    EXPECT_EQ(negotiated.receivedParams[13], 1);
    EXPECT_EQ(negotiated.receivedParams[14], 1);
    EXPECT_TRUE(std::equal(negotiated.sentParams.begin() + 15, negotiated.sentParams.end(),
                           negotiated.receivedParams.begin() + 15));
  }
  // The connect callback reaches this thread through the queued main thread, so it has to be run
  // before connects can be seen.
  EXPECT_TRUE(RunUntil([&] { return connects == 1; }));
  EXPECT_EQ(render_->FbmpMem.Width(), kScreenWidth);
  EXPECT_EQ(render_->FbmpMem.Height(), kScreenHeight);
  // Pixel (30, 25) lies in the focused window's title bar of the synthetic desktop; waiting for it
  // proves a picture was decoded onto the surface.
  EXPECT_TRUE(RunUntil([&] { return SurfacePixel(30, 25) == kFocusedTitle; }));

  // CloseSession joins the session thread and drains the main thread, so closedSeen and errors are
  // settled before they are checked.
  CloseSession();
  EXPECT_TRUE(thread_->Closed());
  EXPECT_TRUE(closedSeen);
  EXPECT_TRUE(errors.empty());
  // 5 is the end code the current and legacy sessions both send last; keep-alives are 3 and pause
  // messages 6, as later tests show.
  EXPECT_TRUE(session->WaitUntil([](const ScreenSessionState& s) { return s.closed; }, kPatience));
  const ScreenSessionState ended = session->Snapshot();
  EXPECT_TRUE(ended.endReceived);
  ASSERT_FALSE(ended.messages.empty());
  EXPECT_EQ(ended.messages.back(), 5);
}

TEST_P(RenderSessionTest, AScreenWhoseWidthIsNoMultipleOfTheTileIsDrawnToItsRightEdge) {
  // 330 = 5 tiles of 64 and 10 columns: changes reaching the right edge must still be sent.
  StartServer(GetParam(), [](server::ServerOptions& options) { options.screenWidth = 330; });
  // With the screen 330 wide, column 329 sits in the last, partial tile.
  StartSession();
  ASSERT_TRUE(WaitForBlocks(3));
  ASSERT_EQ(render_->FbmpMem.Width(), 330);
  // The desktop's background is never black; every row of the picture reaches the edge.
  for (const int y : {0, 70, kScreenHeight - 1}) {
    EXPECT_NE(SurfacePixel(0, y), kBlack) << "row " << y;
    EXPECT_NE(SurfacePixel(329, y), kBlack) << "row " << y;
  }
  CloseSession();
}

// Typing goes through key strokes turned into key events, so the server's scene text checks the
// key mapping and the later picture checks the return path.
TEST_P(RenderSessionTest, TypedTextReachesTheSceneAndAppearsInTheNextPicture) {
  StartServer(GetParam());
  StartSession();
  ASSERT_TRUE(WaitForBlocks(2));
  // Checked before typing so the later success cannot come from text already on screen.
  EXPECT_FALSE(SurfaceShowsText("Hi, 42!"));
  render_->AddEvents(KeyEventsForStrokes(*KeyStrokesForText("Hi, 42!")));
  const auto session = Session();
  // On failure the text the server did receive is printed, which shows which strokes were lost or
  // changed.
  EXPECT_TRUE(session->WaitUntil([](const ScreenSessionState& s) { return s.text == "Hi, 42!"; },
                                 kPatience))
      << session->Snapshot().text;
  EXPECT_TRUE(RunUntil([&] { return SurfaceShowsText("Hi, 42!"); }));
  EXPECT_TRUE(errors.empty());
}

TEST_P(RenderSessionTest, AClickMovesTheScenesFocus) {
  StartServer(GetParam());
  StartSession();
  ASSERT_TRUE(WaitForBlocks(2));
  // A click on the desktop outside every window: nothing has the focus any more.
  render_->MouseDownHandler(MouseButton::kLeft, kShiftLeft, 10, kScreenHeight - 40);
  render_->MouseUpHandler(MouseButton::kLeft, 0, 10, kScreenHeight - 40);
  const auto session = Session();
  EXPECT_TRUE(session->WaitUntil(
      [](const ScreenSessionState& s) { return s.lastClick.has_value() && s.focus == 0; },
      kPatience));
  const server::ScenePoint click = *session->Snapshot().lastClick;
  // Allows one pixel either way between the clicked point and the point the server recorded.
  EXPECT_NEAR(click.x, 10, 1);
  EXPECT_NEAR(click.y, kScreenHeight - 40, 1);
  // The text window's title loses its focus colour in a later picture.
  EXPECT_TRUE(RunUntil([&] { return SurfacePixel(30, 25) != kFocusedTitle; }));
}

// Full control and the cursor modes are read for every block: the remote cursor the
// session did not draw in full control shows once the window switches to view only, and
// goes again with full control.
TEST_P(RenderSessionTest, TheRemoteCursorFollowsTheControlModeDuringTheSession) {
  StartServer(GetParam());
  StartSession();
  ASSERT_TRUE(WaitForBlocks(2));
  const auto cursorShown = [&] {
    std::scoped_lock lock(render_->FRenderLocker);
    return render_->FCursorBMP.has_value();
  };
  EXPECT_FALSE(cursorShown());
  // FullControl is changed on the live connection, not through Edit, and the running session must
  // notice it without being restarted.
  connection_->FullControl = false;
  EXPECT_TRUE(RunUntil(cursorShown));
  connection_->FullControl = true;
  EXPECT_TRUE(RunUntil([&] { return !cursorShown(); }));
}

TEST_P(RenderSessionTest, PausingAndResumingTellTheServerOncePerChange) {
  StartServer(GetParam());
  StartSession();
  ASSERT_TRUE(WaitForBlocks(2));
  const auto session = Session();
  thread_->SetPaused(true);
  EXPECT_TRUE(session->WaitUntil(
      [](const ScreenSessionState& s) { return s.pauseValues.size() == 1; }, kPatience));
  thread_->SetPaused(false);
  EXPECT_TRUE(session->WaitUntil(
      [](const ScreenSessionState& s) { return s.pauseValues.size() == 2; }, kPatience));
  // Counted after the resume, so the wait needs two blocks that arrived after pausing ended.
  const std::uint64_t blocks = thread_->BlocksApplied();
  EXPECT_TRUE(WaitForBlocks(blocks + 2));  // pictures flow again
  CloseSession();
  // Exactly one message per change, 1 for pausing and 0 for resuming; a repeat or a missing value
  // fails here.
  EXPECT_EQ(session->Snapshot().pauseValues, (std::vector<std::int32_t>{1, 0}));
}

TEST_P(RenderSessionTest, ClosingIsPromptAgainstAStalledServer) {
  // A stalled server negotiates but sends no frames, so the session sits waiting when it is
  // closed.
  StartServer(GetParam(), [](server::ServerOptions& o) { o.screenStall = true; });
  StartSession();
  const auto session = Session();
  ASSERT_TRUE(
      session->WaitUntil([](const ScreenSessionState& s) { return s.negotiated; }, kPatience));
  // The exchange has begun (a session closed while still opening sends no end code).
  ASSERT_TRUE(RunUntil([&] { return connects == 1; }));
  ASSERT_TRUE(CloseFromAnotherThread());
  EXPECT_TRUE(thread_->Closed());
  mainThread_.Drain();
  EXPECT_TRUE(errors.empty());
  // Only the current generation is expected to send the end code to a stalled server; the legacy
  // case is checked for a prompt, quiet close only.
  if (!Legacy()) {
    EXPECT_TRUE(
        session->WaitUntil([](const ScreenSessionState& s) { return s.endReceived; }, kPatience));
  }
}

// The fault stalls the server at the session-code step, so the session is still opening when it is
// closed and must neither hang nor report an error.
TEST_P(RenderSessionTest, ClosingWhileTheServerHasNotAnsweredIsPromptAndQuiet) {
  StartServer(GetParam(), [](server::ServerOptions& o) {
    ASSERT_TRUE(o.faults.Add("session-code:stall:60000"));
  });
  StartSession();
  ASSERT_TRUE(CloseFromAnotherThread());
  mainThread_.Drain();
  EXPECT_TRUE(thread_->Closed());
  EXPECT_TRUE(errors.empty());
}

TEST_P(RenderSessionTest, AServerOfferingOverlaySetsTheFlagWhichLaterFlagEventsCarry) {
  StartServer(GetParam(), [](server::ServerOptions& o) { o.screenOverlay = true; });
  connection_->Edit([&](ConnectionSettings& settings) {
    // The overlay bit is already set before the session, so the legacy assertion shows whether the
    // session sends it on.
    settings.SetFlags(kFlagLockInput | kFlagVideoOverlay);
  });  // a stale bit the session replaces
  StartSession();
  ASSERT_TRUE(WaitForBlocks(1));
  EXPECT_TRUE(
      RunUntil([&] { return (connection_->Settings()->Flags() & kFlagVideoOverlay) != 0; }));
  const auto session = Session();
  const ScreenSessionState negotiated = session->Snapshot();
  if (Legacy()) {
    // The legacy negotiation carries the flags without the overlay bit, while the current one
    // carries both bits.
    EXPECT_EQ(negotiated.legacyIntegers[3], static_cast<std::int32_t>(kFlagLockInput));
  } else {
    EXPECT_EQ(negotiated.receivedParams[9], kFlagLockInput | kFlagVideoOverlay);
  }
  // Sends the connection's current flags as a control event; it must be the first event block and
  // hold the overlay bit the offer set.
  render_->UpdateFlags();
  ASSERT_TRUE(session->WaitUntil([](const ScreenSessionState& s) { return !s.eventBlocks.empty(); },
                                 kPatience));
  EXPECT_EQ(session->Snapshot().eventBlocks[0],
            std::vector<TQRVEvent>{ControlEvent(kEventFlags, kFlagLockInput | kFlagVideoOverlay)});

  // Without the offer the bit goes.
  CloseSession();
  // The second server registers into the same sessions_ list, so session records keep accumulating
  // across both peers.
  server_.reset();
  StartServer(GetParam());
  StartSession();
  ASSERT_TRUE(WaitForBlocks(1));
  EXPECT_TRUE(
      RunUntil([&] { return (connection_->Settings()->Flags() & kFlagVideoOverlay) == 0; }));
}

TEST_P(RenderSessionTest, EverySessionColourDepthIsServedAndDrawn) {
  StartServer(GetParam());
  // Each depth gets its own session, one after another, against one server, so Session(i) below is
  // the session for the i-th depth.
  for (const int colorDepth : {1, 2, 3, 4, 5, 6}) {
    connection_->Edit([&](ConnectionSettings& settings) { settings.ColorDepth = colorDepth; });
    StartSession();
    ASSERT_TRUE(WaitForBlocks(2)) << colorDepth;
    CloseSession();
    EXPECT_TRUE(errors.empty()) << colorDepth;
  }
  // A legacy server serves depths 1 to 3 at 8 bits, while the current one serves 1, 4 and 8 bits;
  // depths 4 to 6 are the same in both.
  const std::vector<int> served = {8, 8, 8, 15, 16, 24};
  const std::vector<int> current = {1, 4, 8, 15, 16, 24};
  for (std::size_t i = 0; i < served.size(); ++i)
    EXPECT_EQ(Session(i)->Snapshot().depth, Legacy() ? served[i] : current[i]) << i;
}

TEST_P(RenderSessionTest, TheConsoleShowsExactlyWhatTheServerSentAtEveryDepthAndCacheMode) {
  StartServer(GetParam());
  std::size_t n = 0;
  for (const int cacheMode : {0, 1}) {
    for (const int colorDepth : {1, 2, 3, 4, 5, 6}) {
      SCOPED_TRACE("cache mode " + std::to_string(cacheMode) + ", colour depth " +
                   std::to_string(colorDepth));
      connection_->Edit([&](ConnectionSettings& settings) {
        settings.ColorDepth = colorDepth;
        settings.FChacheMode = cacheMode;
      });
      StartSession();
      // Six blocks give the synthetic desktop time to change, so the digest compares a picture
      // that has been updated, not just the first one.
      ASSERT_TRUE(WaitForBlocks(6));  // windows have moved, opened or closed by now
      thread_->SetPaused(true);
      const auto session = Session(n++);
      ASSERT_TRUE(session->WaitUntil(
          [](const ScreenSessionState& s) { return !s.pauseValues.empty(); }, kPatience));
      // Paused, the server sends at most the frame it was making; once the console has
      // applied every frame sent, both show the same picture.
      const auto same = [&] {
        const ScreenSessionState state = session->Snapshot();
        // Until every frame the server sent has been applied, the surface may lag behind the
        // server's digest.
        if (thread_->BlocksApplied() != state.framesSent) return false;
        std::scoped_lock lock(render_->FRenderLocker);
        return server::PictureDigest(render_->FbmpMem) == state.pictureDigest;
      };
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      // Re-runs the main thread in 20 ms slices, checking `same` again after each, until the
      // overall patience runs out.
      while (!same() && std::chrono::steady_clock::now() < deadline)
        mainThread_.RunUntil(same, std::chrono::milliseconds(20));
      EXPECT_TRUE(same()) << thread_->BlocksApplied() << " of " << session->Snapshot().framesSent
                          << " frames applied";
      CloseSession();
      EXPECT_TRUE(errors.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, RenderSessionTest,
                         ::testing::Values(kCurrentServer, kLegacyServer),
                         [](const auto& generation) {
                           // Names each instance Legacy or Current by the same rule as Legacy().
                           return generation.param < kFirstFullDuplexServer ? "Legacy" : "Current";
                         });

using RenderSessionErrorTest = RenderSessionFixture;

TEST_F(RenderSessionErrorTest, ABusyServerEndsTheSessionWithErrorOneAndNothingMoreIsSent) {
  // Answer 1 means busy: the session ends with kRenderServerBusy, sends no message and never
  // reports a connect.
  StartServer(kCurrentServer, [](server::ServerOptions& o) { o.screenAnswer = 1; });
  StartSession();
  EXPECT_TRUE(RunUntil([&] { return closedSeen; }));
  EXPECT_EQ(errors, std::vector<int>{kRenderServerBusy});
  const auto session = Session();
  EXPECT_TRUE(session->WaitUntil([](const ScreenSessionState& s) { return s.closed; }, kPatience));
  EXPECT_TRUE(session->Snapshot().messages.empty());
  EXPECT_EQ(connects, 0);
}

// A server that stops reading holds the sender in a write for ever; closing still ends
// within the grace: the connection is shut and nothing is reported.
TEST_F(RenderSessionErrorTest, ClosingEndsWithinTheGraceWhenTheServerStopsReading) {
  StartServer(kCurrentServer,
              [](server::ServerOptions& o) { ASSERT_TRUE(o.faults.Add("screen:deaf")); });
  // A short grace keeps the test quick; the close must finish within it even though the sender is
  // stuck in a write.
  closeGrace = std::chrono::milliseconds(300);
  StartSession();
  ASSERT_TRUE(WaitForBlocks(1));
  // Far more than the connection holds, and nothing a packer could shrink.
  std::mt19937 random(7);
  const auto next = [&random] { return static_cast<std::uint32_t>(random()); };
  std::vector<TQRVEvent> events(1'000'000);
  for (TQRVEvent& event : events)
    event = {kEventMouse, next(), next(), next(), static_cast<std::int32_t>(next())};
  render_->AddEvents(events);
  // Waits until the render queue is empty, which means the sender has taken the events and is
  // blocked writing them.
  ASSERT_TRUE(RunUntil([&] { return !render_->HasEvents(); }));  // the sender has them
  ASSERT_TRUE(CloseFromAnotherThread());  // without the grace the join never returns
  EXPECT_TRUE(thread_->Closed());
  mainThread_.Drain();
  EXPECT_TRUE(errors.empty());
}

TEST_F(RenderSessionErrorTest, NotAuthorisedComesFromTheServerOrFromAMissingLogon) {
  StartServer(kCurrentServer);
  // The server has no logon bound to this ID, so it answers 2 and the console reports
  // kRenderNotAuthorised.
  connection_->FConnectionID = "{00000000-0000-0000-0000-000000000000}";  // unknown there
  StartSession();
  EXPECT_TRUE(RunUntil([&] { return closedSeen; }));
  EXPECT_EQ(errors, std::vector<int>{kRenderNotAuthorised});
  EXPECT_EQ(Session()->Snapshot().answer, 2);

  // Not logged on: error 2 before anything goes on the network.
  errors.clear();
  closedSeen = false;
  // Without a logon the session fails before connecting, so the server still holds only the first
  // session's record.
  connection_->LogedIn = false;
  StartSession();
  EXPECT_TRUE(RunUntil([&] { return closedSeen; }));
  EXPECT_EQ(errors, std::vector<int>{kRenderNotAuthorised});
  EXPECT_EQ(sessions_->Count(), 1u);
}

TEST_F(RenderSessionErrorTest, NoServerIsErrorThreeAndALostOneErrorFourEachReportedOnce) {
  StartServer(kCurrentServer);
  const std::uint16_t port = server_->Port();
  // The port is kept after the server stops, so the session tries a port where this server no
  // longer listens and reports kRenderUnableToConnect.
  server_.reset();
  connection_->Edit([&](ConnectionSettings& settings) { settings.FPort = port; });
  StartSession();
  EXPECT_TRUE(RunUntil([&] { return closedSeen; }));
  EXPECT_EQ(errors, std::vector<int>{kRenderUnableToConnect});

  errors.clear();
  closedSeen = false;
  StartServer(kCurrentServer);
  StartSession();
  ASSERT_TRUE(WaitForBlocks(2));
  // Dropping the server after frames arrived must turn into kRenderInterrupted, reported once, not
  // also as a failed connect.
  server_.reset();  // the server goes away mid-session
  EXPECT_TRUE(RunUntil([&] { return closedSeen; }));
  EXPECT_EQ(errors, std::vector<int>{kRenderInterrupted});
}

// A server that drops the screen session: before the negotiation it is error 3, after
// frames were drawn error 4, in both generations, each reported once.
TEST_F(RenderSessionErrorTest, ACutBeforeTheNegotiationIsErrorThreeAndAfterFramesErrorFour) {
  const struct {
    std::int32_t version;
    const char* fault;
    int error;
    int connects;
  } cases[] = {
      {kCurrentServer, "screen:cut:0", kRenderUnableToConnect, 0},
      {kLegacyServer, "screen:cut:0", kRenderUnableToConnect, 0},
      {kCurrentServer, "screen:cut:3", kRenderInterrupted, 1},
      {kLegacyServer, "screen:cut:3", kRenderInterrupted, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + ", server version " + std::to_string(c.version));
    // Ends the previous case's session before a new server replaces the old one, so each case
    // starts with no session thread.
    thread_.reset();
    errors.clear();
    closedSeen = false;
    connects = 0;
    StartServer(c.version, [&](server::ServerOptions& o) { ASSERT_TRUE(o.faults.Add(c.fault)); });
    // Records are appended in order, so the count taken before starting is the index of this
    // case's session record.
    const std::size_t before = sessions_->Count();
    StartSession();
    EXPECT_TRUE(RunUntil([&] { return closedSeen; }));
    EXPECT_EQ(errors, std::vector<int>{c.error});
    EXPECT_EQ(connects, c.connects);
    const auto session = Session(before);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(
        session->WaitUntil([](const ScreenSessionState& s) { return s.closed; }, kPatience));
    // A cut after 3 frames leaves exactly 3 sent, and a cut at 0 none, which confirms where the
    // fault struck.
    EXPECT_EQ(session->Snapshot().framesSent, c.error == kRenderInterrupted ? 3u : 0u);
  }
}

TEST_F(RenderSessionErrorTest, HiddenErrorsAreNotShown) {
  StartServer(kCurrentServer, [](server::ServerOptions& o) { o.screenAnswer = 1; });
  StartSession();
  // The error is still kept in ErrorCode, but with FHideErrors set it is not passed to
  // FOnRenderError.
  thread_->FHideErrors = true;
  EXPECT_TRUE(RunUntil([&] { return closedSeen; }));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(thread_->ErrorCode(), kRenderServerBusy);
}

using RenderSessionEventTest = RenderSessionFixture;

TEST_F(RenderSessionEventTest, EventsQueuedBeforeTheStartAndKeyCombinationsTravelInOneBlock) {
  StartServer(kCurrentServer);
  // Queued while no session runs; the first event block must carry it, with kEntireDesktop sent as
  // -1.
  render_->SelectMonitor(kEntireDesktop);  // queued while no session runs
  StartSession();
  const auto session = Session();
  ASSERT_TRUE(session->WaitUntil(
      [](const ScreenSessionState& s) { return s.eventBlocks.size() == 1; }, kPatience));
  EXPECT_EQ(session->Snapshot().eventBlocks[0],
            std::vector<TQRVEvent>{ControlEvent(kEventSelectMonitor, -1)});

  // The combination goes as one block: every key pressed (0) in order, then every key released (2)
  // in the same order.
  render_->SendKeyCombination({kVkControl, kVkMenu, kVkF12});
  ASSERT_TRUE(session->WaitUntil(
      [](const ScreenSessionState& s) { return s.eventBlocks.size() == 2; }, kPatience));
  const std::vector<TQRVEvent> expected = {
      KeyEvent(kVkControl, 0), KeyEvent(kVkMenu, 0), KeyEvent(kVkF12, 0),
      KeyEvent(kVkControl, 2), KeyEvent(kVkMenu, 2), KeyEvent(kVkF12, 2),
  };
  EXPECT_EQ(session->Snapshot().eventBlocks[1], expected);
}

TEST_F(RenderSessionEventTest, AnIdleSessionSendsOnlyKeepAlives) {
  StartServer(kCurrentServer, [](server::ServerOptions& o) { o.screenStall = true; });
  // A 30 ms keep-alive against a stalled server gives at least three messages quickly, and every
  // one must be a keep-alive, 3.
  StartSession(std::chrono::milliseconds(30));
  const auto session = Session();
  ASSERT_TRUE(session->WaitUntil([](const ScreenSessionState& s) { return s.messages.size() >= 3; },
                                 kPatience));
  for (const std::int32_t message : session->Snapshot().messages)
    EXPECT_EQ(message, 3);
}

TEST_F(RenderSessionEventTest, APauseBeforeTheStartIsTheFirstMessage) {
  StartServer(kCurrentServer);
  StartSession();
  // The pause is set right after the start, so the pause message 6 must be the first message the
  // server records.
  thread_->SetPaused(true);
  const auto session = Session();
  ASSERT_TRUE(session->WaitUntil([](const ScreenSessionState& s) { return !s.pauseValues.empty(); },
                                 kPatience));
  EXPECT_EQ(session->Snapshot().messages.front(), 6);
}

TEST_F(RenderSessionEventTest, AColourChangeReachesTheServerAndPicturesGoOn) {
  StartServer(kCurrentServer);
  StartSession();
  ASSERT_TRUE(WaitForBlocks(2));
  // Shortens the wait before the full-picture request so the test need not wait for it in real
  // time.
  render_->FClockUpdateScreenInterval = std::chrono::milliseconds(50);
  connection_->Edit([&](ConnectionSettings& settings) { settings.ColorDepth = 5; });  // 16 bits
  // Depth 5 maps to 16 bits, so the server's record must switch to a depth of 16.
  render_->SetNewPixelFormat(true);
  const auto session = Session();
  EXPECT_TRUE(
      session->WaitUntil([](const ScreenSessionState& s) { return s.depth == 16; }, kPatience));
  // One second later (here 50 ms) the full-picture request follows.
  EXPECT_TRUE(session->WaitUntil(
      [](const ScreenSessionState& s) {
        // Searches every event block for a full-picture request, since it may come in any block
        // after the colour change.
        for (const auto& block : s.eventBlocks)
          for (const TQRVEvent& event : block)
            if (event.iEventType == kEventFullPicture) return true;
        return false;
      },
      kPatience));
  const std::uint64_t blocks = thread_->BlocksApplied();
  // Three more blocks after the request show pictures keep coming at the new depth.
  EXPECT_TRUE(WaitForBlocks(blocks + 3));
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace qrv::test
