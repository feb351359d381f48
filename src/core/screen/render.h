// TRender, the remote screen's surface: the bitmap holding the remote picture (FbmpMem), the
// remote cursor drawn over it, RenderIt, through which every drawing reaches the bitmap and
// the view, and the input side: the event producers the window calls with its mouse and key
// actions, and the event double buffer the session's sender takes them from. The window
// paints the bitmap; this object knows no widget, it tells the window what to repaint
// through handlers.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/base/error_table.h"
#include "core/screen/bitmap.h"
#include "core/screen/bitmap_file.h"
#include "core/screen/pixel_format.h"
#include "core/screen/rect.h"
#include "core/screen/render_event.h"
#include "core/screen/standard_pointer.h"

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

// Modifier keys and mouse buttons held during an input action.
enum ShiftState : unsigned {
  kShiftShift = 1,
  kShiftAlt = 2,
  kShiftCtrl = 4,
  kShiftLeft = 8,
  kShiftRight = 16,
  kShiftMiddle = 32,
};

enum class MouseButton { kLeft, kRight, kMiddle };

class TRender {
 public:
  // Called with a panel area to repaint, without erasing. Runs on the thread that drew
  // (usually the session's decoding thread) while FRenderLocker is held, so it must only
  // post the request to the window's thread, never wait for it.
  using InvalidateHandler = std::function<void(const Rect& panelArea)>;
  // Called with the session's error (its kind and text are in the error table); may run on
  // any thread.
  using ErrorHandler = std::function<void(RenderErrorCode errorCode)>;
  // Called with the pointer the view should show; may run on any thread.
  using PointerHandler = std::function<void(StandardPointer pointer)>;

  // Called first for every key press with the virtual key, which it may set to 0 to keep
  // the key from the server (the window's hot keys). UI thread.
  using KeyHandler = std::function<void(std::uint32_t& virtualKey, unsigned shift)>;
  using Notification = std::function<void()>;

  // A width x height black surface standing for the session's pixel format (the window
  // passes the local screen's size until the server reports its own).
  TRender(int width, int height, PixelFormat pixelFormat);
  // The same for a connection's window: the connection's colour depth, and the connection
  // whose view mode, control mode and settings the input side reads (on the UI thread).
  TRender(std::shared_ptr<TQRVConnection> connection, int width, int height);
  ~TRender();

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
  void TriggerError(RenderErrorCode errorCode);
  // The remote size or colour format changed (FOnChangeResolution); UI thread.
  void TriggerChangeResolution();
  // The connection's flags changed (FOnChangeFlags); UI thread.
  void TriggerChangeFlags();

  const std::shared_ptr<TQRVConnection>& Connection() const noexcept { return FConnection; }

  // --- The event double buffer.
  // Appends one event to the buffer producers fill and wakes the sender. Any thread.
  void AddEvent(const TQRVEvent& AEvent);
  // Appends several events at once: they travel in one block.
  void AddEvents(const std::vector<TQRVEvent>& events);
  // Takes the pending events: flips FCurrentEventBuffer under FEventLocker and hands over
  // the half that was being filled, in the order the events were added. Any thread.
  std::vector<std::uint8_t> TakeEvents();
  // Whether events are waiting.
  bool HasEvents() const;
  // The sender's wait: returns when events are pending, WakeSender was called since the
  // last wait, stop was requested, or the deadline passed.
  void WaitForEvents(std::stop_token stop, std::chrono::steady_clock::time_point deadline);
  // Wakes a sender waiting in WaitForEvents (a pause change). Any thread.
  void WakeSender();

  // --- Event producers; UI thread. Positions are panel pixels.
  void MouseDownHandler(MouseButton button, unsigned shift, int x, int y);
  void MouseUpHandler(MouseButton button, unsigned shift, int x, int y);
  void MouseMoveHandler(unsigned shift, int x, int y);
  void MouseWheelHandler(int delta);
  // Returns the key as the window should go on handling it: 0 when consumed (Alt+F4, F10,
  // or set to 0 by FOnKeyDown).
  std::uint32_t KeyDownHandler(std::uint32_t virtualKey, unsigned shift);
  void KeyUpHandler(std::uint32_t virtualKey, unsigned shift);
  // The panel was activated by a click: the next click or move first sends the position.
  void MouseActivateHandler() { FNeedMouseMove = true; }
  void DblClickHandler() {
    if (FOnDblClick) FOnDblClick();
  }
  void SelectMonitor(int AMonitorIndex);
  void UpdateCPUUsage();
  void UpdateFlags();
  void UpdateRemoteScreen();
  void SendCtrlAltDel();
  void SendChacheMode();
  // The keys pressed in order, then released in the same order (the window's key menu:
  // Ctrl+Alt+F12 is six events).
  void SendKeyCombination(const std::vector<std::uint32_t>& virtualKeys);
  // Applies the connection's colour depth to FbmpMem and, with ASendEvent on a connected
  // session, tells the server and asks for a full picture one second later.
  void SetNewPixelFormat(bool ASendEvent);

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
  KeyHandler FOnKeyDown;
  Notification FOnChangeFlags;
  Notification FOnChangeResolution;
  Notification FOnDblClick;
  Notification FOnMouseDragOut;
  // Whether the window is the foreground window; without it the window counts as one.
  std::function<bool()> FIsForeground;

  // Input state, UI thread.
  std::atomic<bool> FDisableInput{false};  // the options panel is open
  bool FNeedMouseMove = false;
  bool FFirstMouseMoveOut = false;
  bool FIsDragDrop = false;
  bool FDnDFromServerToViewer = false;  // the direction of that drag

  // The full-picture request after a colour change follows this long after it.
  std::chrono::milliseconds FClockUpdateScreenInterval{1000};

 private:
  // Step 5 and 6 of RenderIt: the repaint request for a surface area. FRenderLocker held.
  void Invalidate(const Rect& area);
  // Whether input goes to the server: full control and the options panel closed.
  bool InputEnabled() const;
  // The mouse event for a panel point, mapped to 0..65535.
  TQRVEvent MappedMouseEvent(std::int32_t flags, int x, int y) const;
  // FClockUpdateScreen: (re)starts the one-second wait for the full-picture request.
  void StartClockUpdateScreen();
  void ClockUpdateScreen(std::stop_token stop);

  std::shared_ptr<TQRVConnection> FConnection;

  mutable std::mutex FEventLocker;
  std::condition_variable_any eventAdded_;  // with FEventLocker
  std::array<std::vector<std::uint8_t>, 2> FmsEvents;
  std::uint8_t FCurrentEventBuffer = 0;
  std::uint64_t wakeCount_ = 0;  // WakeSender calls; guarded by FEventLocker
  std::uint64_t wakeSeen_ = 0;   // the count the sender last returned for

  std::mutex clockMutex_;
  std::condition_variable_any clockChanged_;
  std::optional<std::chrono::steady_clock::time_point> clockDue_;  // guarded by clockMutex_
  std::jthread clockThread_;

  int renderMode_ = kRenderModeNormal;  // guarded by FRenderLocker
  int panelWidth_ = 0;
  int panelHeight_ = 0;
  std::atomic<StandardPointer> pointer_{StandardPointer::kViewDefault};
};

}  // namespace qrv
