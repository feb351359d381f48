// The synthetic desktop's scene, animation and input.
#include "server/screen/synthetic_desktop.h"

#include <algorithm>
#include <cmath>

#include "core/screen/virtual_keys.h"

namespace qrv::server {
namespace {

constexpr int kTitleHeight = 20;
constexpr int kTaskBarHeight = 28;
// The blinking window's cycle in frames: opened at 0, hidden at 15, shown at 20, closed at 30.
constexpr std::uint64_t kBlinkCycle = 40;
constexpr std::uint64_t kCaretPeriod = 4;
constexpr int kPointerSide = 16;
// The text window keeps at most this many characters.
constexpr std::size_t kMaxText = 4096;

constexpr std::uint32_t kTitleFocused = OpaqueRgb(0x00, 0x50, 0xA0);
constexpr std::uint32_t kTitlePlain = OpaqueRgb(0x80, 0x80, 0x80);
constexpr std::uint32_t kBorder = OpaqueRgb(0x20, 0x20, 0x20);
constexpr std::uint32_t kTextColour = OpaqueRgb(0x10, 0x10, 0x10);
constexpr std::uint32_t kClickMark = OpaqueRgb(0xFF, 0x20, 0x20);

int Clamp(int value, int low, int high) {
  return std::max(low, std::min(value, high));
}

Rect SizedAt(int x, int y, int w, int h) {
  return {x, y, x + w, y + h};
}

bool Contains(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// The background has red rising left to right, green top to bottom, and blue fixed at 0x80. The
// bottom 28 rows are a grey task bar with a green block at its left. The marker is a checkerboard
// of 4x4 cells. The pointer shape is a triangle (x <= y, x < 10) outlined in black on kPureGreen.
SyntheticDesktop::SyntheticDesktop(int width, int height)
    : width_(width), height_(height), background_(width, height) {
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = background_.Row(y);
    const bool taskBar = y >= height - kTaskBarHeight;
    for (int x = 0; x < width; ++x) {
      row[x] = taskBar
                   ? OpaqueRgb(0xC0, 0xC0, 0xC0)
                   : OpaqueRgb(static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1)),
                               static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1)), 0x80);
    }
  }
  background_.FillRect(SizedAt(4, height - kTaskBarHeight + 4, 48, kTaskBarHeight - 8),
                       OpaqueRgb(0x30, 0x90, 0x30));
  marker_ = Bitmap(24, 20);
  for (int y = 0; y < marker_.Height(); ++y)
    for (int x = 0; x < marker_.Width(); ++x)
      marker_.SetPixel(x, y, ((x / 4 + y / 4) % 2) != 0 ? 0xFFFFFFFFu : 0xFF00FFFFu);
  pointerShape_ = Bitmap(kPointerSide, kPointerSide, kPureGreen);
  for (int y = 0; y < kPointerSide; ++y)
    for (int x = 0; x <= y && x < kPointerSide * 2 / 3; ++x)
      pointerShape_.SetPixel(x, y, (x == 0 || x == y) ? kBlack : OpaqueRgb(0xFF, 0xFF, 0xFF));

  // The windows' order is also their stacking order, bottom first. TextOrigin depends on the text
  // window being first. The blinking window starts closed. Sizes are capped: a 1024x768 desktop
  // gets a 480x200 text window.
  const int textWidth = std::min(480, width - 40);
  const int textHeight = std::min(200, height / 2);
  windows_.push_back({kTextWindow, SizedAt(20, 20, textWidth, textHeight), true, true, true});
  windows_.push_back(
      {kBlinkingWindow,
       SizedAt(width / 8, height * 2 / 3 - 40, std::min(160, width / 4), std::min(100, height / 5)),
       false, false, false});
  windows_.push_back(
      {kMovingWindow,
       SizedAt(width / 2, height / 3, std::min(200, width / 4), std::min(120, height / 4)), true,
       true, false});
  pointer_ = {width / 2, height / 2};
}

// This dereferences the find_if result unchecked, so `id` must be one of the three windows the
// constructor adds.
SceneWindow& SyntheticDesktop::WindowById(std::int32_t id) {
  return *std::find_if(windows_.begin(), windows_.end(),
                       [id](const SceneWindow& w) { return w.id == id; });
}

ScenePoint SyntheticDesktop::TextOrigin() const noexcept {
  const Rect& r = windows_.front().rect;
  return {r.left + 6, r.top + kTitleHeight + 6};
}

Rect SyntheticDesktop::MarkerRect() const noexcept {
  return SizedAt(width_ - marker_.Width() - 4, height_ - kTaskBarHeight + 4, marker_.Width(),
                 marker_.Height());
}

// Hidden or closed windows get no repaint change.
void SyntheticDesktop::Repaint(std::vector<WindowChange>& changes, std::int32_t id) {
  const SceneWindow& window = WindowById(id);
  if (window.open && window.visible)
    changes.push_back({WindowChangeKind::kRepainted, id, window.rect});
}

// The frame counter goes up first, so the first Advance sees frame 1. The moving window's offset
// is a triangle wave over span = width/4. For width 1024, span is 256; at frame 40, step is 320
// and offset 192, putting left at 512 - 128 + 192 = 576. A kMoved change is sent every frame.
std::vector<WindowChange> SyntheticDesktop::Advance() {
  std::vector<WindowChange> changes;
  ++frame_;
  // The moving window slides to and fro.
  SceneWindow& moving = WindowById(kMovingWindow);
  const int span = std::max(width_ / 4, 1);
  const int step = static_cast<int>((frame_ * 8) % static_cast<std::uint64_t>(2 * span));
  const int offset = step < span ? step : 2 * span - step;
  const int width = static_cast<int>(moving.rect.Width());
  const int height = static_cast<int>(moving.rect.Height());
  moving.rect = SizedAt(width_ / 2 - span / 2 + offset, height_ / 3, width, height);
  changes.push_back({WindowChangeKind::kMoved, kMovingWindow, moving.rect});

  SceneWindow& blinking = WindowById(kBlinkingWindow);
  // The blinking window opens when frame % 40 is 1, hides at 15, shows at 20 and closes at 30. The
  // later steps apply only while it is open.
  switch (frame_ % kBlinkCycle) {
    case 1:
      blinking.open = blinking.visible = true;
      changes.push_back({WindowChangeKind::kOpened, kBlinkingWindow, blinking.rect});
      break;
    case 15:
      if (blinking.open) {
        blinking.visible = false;
        changes.push_back({WindowChangeKind::kHidden, kBlinkingWindow, blinking.rect});
      }
      break;
    case 20:
      if (blinking.open) {
        blinking.visible = true;
        changes.push_back({WindowChangeKind::kShown, kBlinkingWindow, blinking.rect});
      }
      break;
    case 30:
      if (blinking.open) {
        blinking.open = blinking.visible = false;
        changes.push_back({WindowChangeKind::kClosed, kBlinkingWindow, blinking.rect});
      }
      break;
    default:
      break;
  }
  // Every 4 frames the caret toggles and the text window is queued for a repaint.
  if (frame_ % kCaretPeriod == 0) {
    caretOn_ = !caretOn_;
    pendingRepaints_.push_back(kTextWindow);
  }
  // Sorting and removing duplicates gives each window at most one repaint per frame, however many
  // causes queued it.
  std::sort(pendingRepaints_.begin(), pendingRepaints_.end());
  pendingRepaints_.erase(std::unique(pendingRepaints_.begin(), pendingRepaints_.end()),
                         pendingRepaints_.end());
  for (const std::int32_t id : pendingRepaints_)
    Repaint(changes, id);
  pendingRepaints_.clear();

  // Until the console first moves the mouse, the pointer circles the centre at 0.2 rad per frame,
  // about 31 frames a turn. The radii are a quarter of the width and of the height.
  if (!pointerFollowsConsole_) {
    const double angle = static_cast<double>(frame_) * 0.2;
    pointer_ = {width_ / 2 + static_cast<int>(std::lround(std::cos(angle) * width_ / 4)),
                height_ / 2 + static_cast<int>(std::lround(std::sin(angle) * height_ / 4))};
  }
  return changes;
}

// The old and new focus are both queued so their titles repaint; 0 means no window has focus.
void SyntheticDesktop::SetFocus(std::int32_t id) {
  if (id == focus_) return;
  if (focus_ != 0) pendingRepaints_.push_back(focus_);
  focus_ = id;
  if (id != 0) pendingRepaints_.push_back(id);
}

// dx and dy are read as 0..65535 across the screen: dx 32768 on width 1024 gives 512, clamped to
// width-1. After any mouse event the pointer stops circling for good. On a left press the hit test
// goes through every window and keeps the last hit, the topmost; clicking the bare desktop clears
// focus.
void SyntheticDesktop::ApplyEvent(const TQRVEvent& event) {
  if (event.iEventType == kEventMouse) {
    const int x =
        static_cast<int>(std::lround(std::min(event.dx, 65535u) * double(width_) / 65535.0));
    const int y =
        static_cast<int>(std::lround(std::min(event.dy, 65535u) * double(height_) / 65535.0));
    pointer_ = {Clamp(x, 0, width_ - 1), Clamp(y, 0, height_ - 1)};
    pointerFollowsConsole_ = true;
    if ((event.dwFlags & (kMouseLeftDown & ~kMouseAbsolute)) != 0) {
      lastClick_ = pointer_;
      std::int32_t hit = 0;
      for (const SceneWindow& window : windows_)  // bottom to top: the last hit is on top
        if (window.open && window.visible && Contains(window.rect, pointer_.x, pointer_.y))
          hit = window.id;
      SetFocus(hit);
    }
    return;
  }
  if (event.iEventType != kEventKey) return;
  // Shift is tracked on both press and release. Other keys act only on a press while the text
  // window has focus. Return gives a newline and Back removes one character. Keys with no
  // character are ignored without a repaint. At 4096 characters further typing is dropped, but
  // Back still works.
  const bool press = event.dwFlags == kKeyPress || event.dwFlags == kKeyPressExtended;
  if (event.btVk == kVkShift) {
    shiftHeld_ = press;
    return;
  }
  if (!press || focus_ != kTextWindow) return;
  const char typed = event.btVk == kVkReturn ? '\n' : CharacterOfKey(event.btVk, shiftHeld_);
  if (event.btVk == kVkBack) {
    if (!text_.empty()) text_.pop_back();
  } else if (typed != 0) {
    if (text_.size() >= kMaxText) return;  // a console typing for ever costs no memory
    text_ += typed;
  } else {
    return;
  }
  pendingRepaints_.push_back(kTextWindow);
}

// Each character cell is kGlyphWidth wide with a 6x12 pattern. A newline returns to `x`, one
// kLineHeight lower. A space only advances. Pixels outside the target are clipped.
void SyntheticDesktop::DrawText(Bitmap& target, int x, int y, std::string_view text,
                                std::uint32_t colour) {
  int cx = x;
  int cy = y;
  for (const char c : text) {
    if (c == '\n') {
      cx = x;
      cy += kLineHeight;
      continue;
    }
    if (c != ' ') {
      // One pattern per character: rows of the character code mixed with the row number.
      const auto code = static_cast<std::uint32_t>(static_cast<unsigned char>(c));
      for (int row = 0; row < 12; ++row) {
        const std::uint32_t bits = ((code * 2654435761u) >> (row * 2 % 24)) ^ (code << (row % 3));
        for (int col = 0; col < 6; ++col) {
          const int px = cx + 1 + col;
          const int py = cy + 2 + row;
          if (((bits >> col) & 1u) != 0 && px >= 0 && py >= 0 && px < target.Width() &&
              py < target.Height())
            target.SetPixel(px, py, colour);
        }
      }
    }
    cx += kGlyphWidth;
  }
}

// The border fill covers the whole rect first; title and body are painted inside it, leaving a
// 1-pixel frame. The title colour shows focus.
void SyntheticDesktop::DrawWindow(Bitmap& frame, const SceneWindow& window) const {
  const Rect& r = window.rect;
  frame.FillRect(r, kBorder);
  frame.FillRect({r.left + 1, r.top + 1, r.right - 1, r.top + kTitleHeight},
                 window.id == focus_ ? kTitleFocused : kTitlePlain);
  const Rect body{r.left + 1, r.top + kTitleHeight, r.right - 1, r.bottom - 1};
  if (window.text) {
    frame.FillRect(body, OpaqueRgb(0xFF, 0xFF, 0xFF));
    const ScenePoint origin = TextOrigin();
    DrawText(frame, origin.x, origin.y, text_, kTextColour);
    if (caretOn_ && window.id == focus_) {
      const auto lastLine = text_.rfind('\n');
      const std::size_t column =
          lastLine == std::string::npos ? text_.size() : text_.size() - lastLine - 1;
      const int lines = static_cast<int>(std::count(text_.begin(), text_.end(), '\n'));
      const int cx = origin.x + static_cast<int>(column) * kGlyphWidth;
      const int cy = origin.y + lines * kLineHeight;
      frame.FillRect({cx, cy + 1, cx + 2, cy + kLineHeight - 1}, kTextColour);
    }
    return;
  }
  const std::uint32_t stripe =
      window.id == kMovingWindow ? OpaqueRgb(0xF0, 0xE0, 0x90) : OpaqueRgb(0x90, 0xE0, 0xF0);
  // Other windows get 4-row stripes every 8 rows.
  for (std::int32_t y = body.top; y < body.bottom; y += 8)
    frame.FillRect({body.left, y, body.right, std::min(y + 4, body.bottom)}, stripe);
  DrawText(frame, body.left + 4, body.top + 4, window.id == kMovingWindow ? "moving" : "blink",
           kTextColour);
}

// The scene starts from the background. Windows are drawn in list order, so later ones overdraw
// earlier ones. The last click is marked by a 7-pixel red cross. The pointer is not drawn here.
void SyntheticDesktop::Compose(Bitmap& frame) const {
  frame = background_;
  for (const SceneWindow& window : windows_)
    if (window.open && window.visible) DrawWindow(frame, window);
  if (lastClick_) {
    const ScenePoint c = *lastClick_;
    frame.FillRect({c.x - 3, c.y, c.x + 4, c.y + 1}, kClickMark);
    frame.FillRect({c.x, c.y - 3, c.x + 1, c.y + 4}, kClickMark);
  }
}

}  // namespace qrv::server
