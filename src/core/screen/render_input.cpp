// The surface's input side: the event producers and the event double buffer.
#include "core/screen/render.h"
#include "core/screen/view_layout.h"
#include "core/screen/virtual_keys.h"

namespace qrv {

// --- The event double buffer.

void TRender::AddEvent(const TQRVEvent& AEvent) {
  {
    std::scoped_lock lock(FEventLocker);
    AppendEvent(FmsEvents[FCurrentEventBuffer], AEvent);
  }
  // The notification is sent after the lock is released, so the woken sender can take FEventLocker
  // at once.
  eventAdded_.notify_all();
}

void TRender::AddEvents(const std::vector<TQRVEvent>& events) {
  {
    std::scoped_lock lock(FEventLocker);
    // All events are appended under one lock hold. A concurrent TakeEvents therefore gets either
    // all of them or none.
    for (const TQRVEvent& event : events)
      AppendEvent(FmsEvents[FCurrentEventBuffer], event);
  }
  eventAdded_.notify_all();
}

std::vector<std::uint8_t> TRender::TakeEvents() {
  std::vector<std::uint8_t> taken;
  std::scoped_lock lock(FEventLocker);
  const std::uint8_t i = FCurrentEventBuffer;
  // After the flip, producers append to the other half. That half is empty, because the previous
  // TakeEvents swapped it out.
  FCurrentEventBuffer = i ^ 1;
  // Only the taken half is emptied: events added to the other one since the flip stay for
  // the next block.
  taken.swap(FmsEvents[i]);
  return taken;
}

bool TRender::HasEvents() const {
  std::scoped_lock lock(FEventLocker);
  // Only the half being filled matters, since the other one was emptied by the last take.
  return !FmsEvents[FCurrentEventBuffer].empty();
}

void TRender::WaitForEvents(std::stop_token stop, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(FEventLocker);
  // This returns on a true predicate, a stop request, or the deadline. The predicate is rechecked
  // on spurious wakeups.
  eventAdded_.wait_until(lock, stop, deadline, [&] {
    return !FmsEvents[FCurrentEventBuffer].empty() || wakeCount_ != wakeSeen_;
  });
  // Recording the count makes each WakeSender end at most one wait. A wake that arrives before the
  // wait starts is still seen, because the counts differ.
  wakeSeen_ = wakeCount_;
}

void TRender::WakeSender() {
  {
    std::scoped_lock lock(FEventLocker);
    // A counter is used rather than a flag, so a wake is never lost between two waits.
    ++wakeCount_;
  }
  eventAdded_.notify_all();
}

// --- Producers.

bool TRender::InputEnabled() const {
  // Without a connection, every mouse and key producer drops its events. The control senders below
  // do not check this.
  return FConnection != nullptr && FConnection->FullControl && !FDisableInput;
}

TQRVEvent TRender::MappedMouseEvent(std::int32_t flags, int x, int y) const {
  std::scoped_lock lock(FRenderLocker);
  // In views 2 and 3, the panel size is the range being mapped. Otherwise the surface size is,
  // since panel and surface pixels match.
  const bool scaled = renderMode_ == kRenderModeFullScreen || renderMode_ == kRenderModeStretch;
  const int width = scaled ? panelWidth_ : FbmpMem.Width();
  const int height = scaled ? panelHeight_ : FbmpMem.Height();
  return MouseEvent(flags, MapMouseCoordinate(x, width), MapMouseCoordinate(y, height));
}

namespace {

std::int32_t ButtonFlags(MouseButton button, bool down) {
  switch (button) {
    case MouseButton::kLeft:
      return down ? kMouseLeftDown : kMouseLeftUp;
    case MouseButton::kRight:
      return down ? kMouseRightDown : kMouseRightUp;
    case MouseButton::kMiddle:
      break;
  }
  // The middle button, and any value outside the enum, gets the middle-button flags.
  return down ? kMouseMiddleDown : kMouseMiddleUp;
}

}  // namespace

void TRender::MouseDownHandler(MouseButton button, unsigned shift, int x, int y) {
  if (!InputEnabled()) return;
  if (FNeedMouseMove) {
    // The server gets the position before the click that activated the window.
    FNeedMouseMove = false;
    // MouseMoveHandler also clears FNeedMouseMove, so only one position event is sent.
    MouseMoveHandler(shift, x, y);
  }
  AddEvent(MappedMouseEvent(ButtonFlags(button, true), x, y));
}

void TRender::MouseUpHandler(MouseButton button, unsigned /*shift*/, int x, int y) {
  if (!InputEnabled()) return;
  AddEvent(MappedMouseEvent(ButtonFlags(button, false), x, y));
}

void TRender::MouseMoveHandler(unsigned shift, int x, int y) {
  if (!FIsDragDrop) {
    // If FIsForeground is unset, the window counts as foreground. A background window sends a move
    // only while FNeedMouseMove is set.
    const bool foreground = !FIsForeground || FIsForeground();
    if (!foreground && !FNeedMouseMove) return;
    FNeedMouseMove = false;
  }
  int panelWidth = 0;
  int panelHeight = 0;
  {
    std::scoped_lock lock(FRenderLocker);
    const bool scaled = renderMode_ == kRenderModeFullScreen || renderMode_ == kRenderModeStretch;
    panelWidth = scaled ? panelWidth_ : FbmpMem.Width();
    panelHeight = scaled ? panelHeight_ : FbmpMem.Height();
  }
  // The bounds are inclusive, so x == panelWidth still counts as inside.
  if (x >= 0 && y >= 0 && x <= panelWidth && y <= panelHeight) {
    FFirstMouseMoveOut = false;
  } else if (!FFirstMouseMoveOut && (shift & kShiftLeft) != 0 && (shift & kShiftRight) == 0) {
    FFirstMouseMoveOut = true;
    if (FOnMouseDragOut) FOnMouseDragOut();
  }
  // Moves outside the panel are still sent when input is enabled.
  if (InputEnabled()) AddEvent(MappedMouseEvent(kMouseMove, x, y));
}

void TRender::MouseWheelHandler(int delta) {
  if (!InputEnabled()) return;
  // The wheel delta travels in dwFlags.
  AddEvent(ControlEvent(kEventWheel, delta));
}

std::uint32_t TRender::KeyDownHandler(std::uint32_t virtualKey, unsigned shift) {
  // The handler runs even when input is disabled, so hot keys keep working.
  if (FOnKeyDown) FOnKeyDown(virtualKey, shift);
  // If input is off, the key is returned unchanged, so the window handles it itself.
  if (virtualKey == 0 || !InputEnabled()) return virtualKey;
  AddEvent(KeyEvent(virtualKey, KeyDownFlags(virtualKey)));
  // Alt+F4 and F10 would act on this window; they are meant for the remote one.
  if ((virtualKey == kVkF4 && (shift & kShiftAlt) != 0) || virtualKey == kVkF10) return 0;
  return virtualKey;
}

void TRender::KeyUpHandler(std::uint32_t virtualKey, unsigned /*shift*/) {
  if (virtualKey == 0 || !InputEnabled()) return;
  AddEvent(KeyEvent(virtualKey, KeyUpFlags(virtualKey)));
}

void TRender::SelectMonitor(int AMonitorIndex) {
  AddEvent(ControlEvent(kEventSelectMonitor, AMonitorIndex));
}

void TRender::UpdateCPUUsage() {
  if (!FConnection) return;
  const std::shared_ptr<const ConnectionSettings> settings = FConnection->Settings();
  AddEvent(
      ControlEvent(kEventCpuUsage, settings->CPUUsage, static_cast<std::uint32_t>(settings->FFPS)));
}

void TRender::UpdateFlags() {
  if (!FConnection) return;
  AddEvent(ControlEvent(kEventFlags, static_cast<std::int32_t>(FConnection->Settings()->Flags())));
}

void TRender::UpdateRemoteScreen() {
  AddEvent(ControlEvent(kEventFullPicture));
}

void TRender::SendCtrlAltDel() {
  AddEvent(ControlEvent(kEventCtrlAltDel));
}

void TRender::SendChacheMode() {
  if (!FConnection) return;
  AddEvent(ControlEvent(kEventCacheMode, FConnection->Settings()->FChacheMode));
}

void TRender::SendKeyCombination(const std::vector<std::uint32_t>& virtualKeys) {
  std::vector<TQRVEvent> events;
  for (const std::uint32_t key : virtualKeys)
    events.push_back(KeyEvent(key, KeyDownFlags(key)));
  for (const std::uint32_t key : virtualKeys)
    events.push_back(KeyEvent(key, KeyUpFlags(key)));
  // A single AddEvents keeps all presses and releases in one block. For example, {Ctrl, Alt, F12}
  // gives three presses followed by three releases.
  AddEvents(events);
}

void TRender::SetNewPixelFormat(bool ASendEvent) {
  if (!FConnection) return;
  const int colorDepth = FConnection->Settings()->ColorDepth;
  {
    std::scoped_lock lock(FRenderLocker);
    // Any depth outside 0..8 sets the bitmap to kDevice.
    FbmpMem.SetFormat(
        static_cast<PixelFormat>(colorDepth >= 0 && colorDepth <= 8 ? colorDepth : 0));
  }
  if (FConnection->Connected && ASendEvent) {
    // The unclamped depth is sent as bits. For example, depth 5 gives 16, and depth 12 gives 15.
    AddEvent(ControlEvent(kEventColorDepth, PixelFormatToBits(colorDepth)));
    StartClockUpdateScreen();
  }
}

// --- FClockUpdateScreen: a one-shot timer on a thread of its own (AddEvent is thread-safe).

void TRender::StartClockUpdateScreen() {
  {
    std::scoped_lock lock(clockMutex_);
    // Each call pushes the deadline back. Two calls 0.5 s apart produce a single request 1 s after
    // the second.
    clockDue_ = std::chrono::steady_clock::now() + FClockUpdateScreenInterval;
    if (!clockThread_.joinable()) {
      // The thread starts on first use and is reused afterwards. The jthread destructor requests
      // stop and joins it.
      clockThread_ = std::jthread([this](std::stop_token stop) { ClockUpdateScreen(stop); });
    }
  }
  clockChanged_.notify_all();
}

void TRender::ClockUpdateScreen(std::stop_token stop) {
  std::unique_lock lock(clockMutex_);
  while (!stop.stop_requested()) {
    if (!clockDue_) {
      clockChanged_.wait(lock, stop, [&] { return clockDue_.has_value(); });
      continue;
    }
    const auto due = *clockDue_;
    // The wait returns true when another StartClockUpdateScreen moved the deadline, and the loop
    // then waits for the new one. It returns false on timeout or stop.
    if (clockChanged_.wait_until(lock, stop, due, [&] { return clockDue_ != due; })) continue;
    // Tells a stop request apart from a real timeout, because both return false above.
    if (stop.stop_requested()) break;
    clockDue_.reset();  // the timer switches itself off, then asks once
    // clockMutex_ is released while the event is added, so a concurrent StartClockUpdateScreen is
    // not blocked.
    lock.unlock();
    UpdateRemoteScreen();
    lock.lock();
  }
}

}  // namespace qrv
