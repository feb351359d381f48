// The surface's event producers and its event double buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/screen/render.h"
#include "core/screen/virtual_keys.h"

namespace qrv {
namespace {

// The connection's settings are filled in before the 1024×768 surface is made. Each test then
// starts with full control and takes only its own events.
class RenderInputTest : public ::testing::Test {
 protected:
  RenderInputTest() {
    // FullControl is a plain field rather than an Edit setting, so tests switch it directly while
    // the surface is live.
    connection_->FullControl = true;
    connection_->Edit([&](ConnectionSettings& settings) { settings.ColorDepth = 6; });  // 24 bits
    connection_->Edit([&](ConnectionSettings& settings) {
      settings.CPUUsage = 2;
      settings.FFPS = 20;
      settings.FChacheMode = 1;
    });
    render_ = std::make_unique<TRender>(connection_, 1024, 768);
  }

  // Drains the surface's queue and parses it, so each call sees only events added since the last
  // take.
  std::vector<TQRVEvent> Taken() { return ReadEvents(render_->TakeEvents()); }

  std::shared_ptr<TQRVConnection> connection_ = TQRVConnection::Create(nullptr);
  std::unique_ptr<TRender> render_;
};

// The expected coordinates fit round(x × 65535 / width). So 1023 × 65535 / 1024 = 65471.0 gives
// 65471, and 512 × 65535 / 1024 = 32767.5 gives 32768. After MouseActivateHandler, only the first
// click is preceded by a move to its position.
TEST_F(RenderInputTest, ClicksMapToTheFullRangeAndAnInactiveWindowSendsThePositionFirst) {
  render_->MouseActivateHandler();
  render_->MouseDownHandler(MouseButton::kLeft, kShiftLeft, 1023, 0);
  render_->MouseUpHandler(MouseButton::kLeft, 0, 1023, 0);
  render_->MouseDownHandler(MouseButton::kRight, kShiftRight, 512, 384);
  render_->MouseUpHandler(MouseButton::kMiddle, 0, 512, 384);
  const std::vector<TQRVEvent> expected = {
      MouseEvent(kMouseMove, 65471, 0),         MouseEvent(kMouseLeftDown, 65471, 0),
      MouseEvent(kMouseLeftUp, 65471, 0),       MouseEvent(kMouseRightDown, 32768, 32768),
      MouseEvent(kMouseMiddleUp, 32768, 32768),
  };
  EXPECT_EQ(Taken(), expected);
}

TEST_F(RenderInputTest, ScaledViewsMapByThePanelSize) {
  // After this call, positions scale by the 512×384 panel instead of the surface. So 256 × 65535 /
  // 512 = 32767.5 gives 32768, and 96 × 65535 / 384 = 16383.75 gives 16384.
  render_->SetViewGeometry(3, 512, 384);
  render_->MouseMoveHandler(0, 256, 96);
  EXPECT_EQ(Taken(), std::vector<TQRVEvent>{MouseEvent(kMouseMove, 32768, 16384)});
}

// Delete and Left are extended keys, sent as 1 on press and 3 on release; other keys use 0 and 2.
// Alt+F4 and F10 are still sent, but KeyDownHandler returns 0 so the local window does not act on
// them. A plain F4 is returned to the window.
TEST_F(RenderInputTest, KeysCarryTheExtendedRuleAndAltF4AndF10StayRemote) {
  struct Case {
    std::uint32_t key;
    unsigned shift;
    std::int32_t downFlags;
    std::int32_t upFlags;
    std::uint32_t leftForWindow;
  };
  const Case cases[] = {
      {kVkDelete, 0, 1, 3, kVkDelete}, {kVkLeft, 0, 1, 3, kVkLeft}, {'A', kShiftShift, 0, 2, 'A'},
      {kVkF4, kShiftAlt, 0, 2, 0},     {kVkF4, 0, 0, 2, kVkF4},     {kVkF10, 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_->KeyDownHandler(c.key, c.shift), c.leftForWindow) << c.key;
    render_->KeyUpHandler(c.key, c.shift);
    EXPECT_EQ(Taken(),
              (std::vector<TQRVEvent>{KeyEvent(c.key, c.downFlags), KeyEvent(c.key, c.upFlags)}))
        << c.key;
  }
}

TEST_F(RenderInputTest, TheWindowsHotKeysComeFirstAndMayKeepAKey) {
  // FOnKeyDown runs before queuing, and zeroing the key stops both the event and the return value.
  render_->FOnKeyDown = [](std::uint32_t& key, unsigned) {
    if (key == kVkF12) key = 0;
  };
  EXPECT_EQ(render_->KeyDownHandler(kVkF12, 0), 0u);
  EXPECT_EQ(render_->KeyDownHandler('B', 0), std::uint32_t{'B'});
  EXPECT_EQ(Taken(), std::vector<TQRVEvent>{KeyEvent('B', 0)});
}

// Without full control, clicks, keys and the wheel queue nothing. Leaving the panel (x below 0)
// with the left button held still calls FOnMouseDragOut, once for the drag even across two moves.
// FDisableInput then blocks input even with full control back on.
TEST_F(RenderInputTest, ViewOnlyAndTheOptionsPanelQueueNothingButDragOutStillStarts) {
  int dragOuts = 0;
  render_->FOnMouseDragOut = [&] { ++dragOuts; };
  connection_->FullControl = false;
  render_->MouseDownHandler(MouseButton::kLeft, kShiftLeft, 10, 10);
  render_->KeyDownHandler('A', 0);
  render_->MouseWheelHandler(120);
  render_->MouseMoveHandler(kShiftLeft, -5, 10);  // leaves the panel with the button held
  render_->MouseMoveHandler(kShiftLeft, -8, 10);  // once per drag
  EXPECT_EQ(dragOuts, 1);
  connection_->FullControl = true;
  render_->FDisableInput = true;
  render_->MouseDownHandler(MouseButton::kLeft, 0, 10, 10);
  EXPECT_TRUE(Taken().empty());
}

TEST_F(RenderInputTest, ControlRequestsCarryTheConnectionsSettings) {
  connection_->Edit(
      [&](ConnectionSettings& settings) { settings.SetFlags(kFlagLockInput | kFlagVideoOverlay); });
  // Level 2 and frame rate 20 come from the fixture's settings. The flags value comes from
  // SetFlags above, and the wheel's -240 passes through unchanged.
  render_->UpdateCPUUsage();
  render_->UpdateFlags();
  render_->SendChacheMode();
  render_->SendCtrlAltDel();
  render_->SelectMonitor(kEntireDesktop);
  render_->MouseWheelHandler(-240);
  const std::vector<TQRVEvent> expected = {
      ControlEvent(kEventCpuUsage, 2, 20),   ControlEvent(kEventFlags, 10),
      ControlEvent(kEventCacheMode, 1),      ControlEvent(kEventCtrlAltDel),
      ControlEvent(kEventSelectMonitor, -1), ControlEvent(kEventWheel, -240),
  };
  EXPECT_EQ(Taken(), expected);
}

// SetNewPixelFormat(true) switches the bitmap to 16 bits and queues the depth event at once. The
// full-picture request comes later, from a timer whose interval is shortened to 20 ms here. The
// 30-second deadline only bounds a failing run.
TEST_F(RenderInputTest, AColourChangeAsksForAFullPictureOnceALittleLater) {
  connection_->Connected = true;
  connection_->Edit([&](ConnectionSettings& settings) { settings.ColorDepth = 5; });  // 16 bits
  render_->FClockUpdateScreenInterval = std::chrono::milliseconds(20);
  render_->SetNewPixelFormat(true);
  EXPECT_EQ(render_->FbmpMem.Format(), PixelFormat::k16Bit);
  std::vector<TQRVEvent> events = Taken();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], ControlEvent(kEventColorDepth, 16));
  // The timer adds the request on its own thread; the sender's wait wakes for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (events.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    render_->WaitForEvents({}, deadline);
    for (const TQRVEvent& event : Taken())
      events.push_back(event);
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], ControlEvent(kEventFullPicture));
  // Checked right away: with false, no depth event is queued.
  render_->SetNewPixelFormat(false);  // without the event: nothing is queued
  EXPECT_FALSE(render_->HasEvents());
}

// Taking swaps the buffer, so an event added after a take waits for the next one. A take with
// nothing added returns empty.
TEST_F(RenderInputTest, EventsAddedAfterATakeWaitForTheNextOneAndNoneIsLost) {
  render_->AddEvent(KeyEvent('A', 0));
  render_->AddEvent(KeyEvent('A', 2));
  EXPECT_EQ(Taken().size(), 2u);
  render_->AddEvent(KeyEvent('B', 0));
  EXPECT_TRUE(render_->HasEvents());
  EXPECT_EQ(Taken(), std::vector<TQRVEvent>{KeyEvent('B', 0)});
  EXPECT_TRUE(Taken().empty());

  // Producers on another thread while the sender takes: every event arrives once, in order.
  constexpr int kCount = 2000;
  // Keys carry their index in btVk, so the loop below can check both the count and the order after
  // draining in waits of up to 50 ms.
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i)
      render_->AddEvent(KeyEvent(static_cast<std::uint32_t>(i), 0));
  });
  std::vector<TQRVEvent> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (seen.size() < kCount && std::chrono::steady_clock::now() < deadline) {
    render_->WaitForEvents({}, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    for (const TQRVEvent& event : Taken())
      seen.push_back(event);
  }
  // Joined before the checks, so the producer has finished adding by the time the count is
  // compared.
  producer.join();
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i)
    ASSERT_EQ(seen[i].btVk, static_cast<std::uint32_t>(i));
}

}  // namespace
}  // namespace qrv
