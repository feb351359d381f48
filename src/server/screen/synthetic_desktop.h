// The server peer's synthetic desktop: a deterministic scene that changes from frame to frame
// the way a real desktop does (windows that open, move, hide and close, a blinking caret, a
// moving pointer, a blinking XOR marker) and takes the console's input: a click moves the
// focus and is marked, typed keys appear in the text window. Tests compare what the console
// shows with what this scene says it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/screen/bitmap.h"
#include "core/screen/rect.h"
#include "core/screen/render_event.h"

namespace qrv::server {

enum class WindowChangeKind { kOpened, kMoved, kHidden, kShown, kClosed, kRepainted };

struct WindowChange {
  WindowChangeKind kind;
  std::int32_t id = 0;
  Rect rect;  // where the window lies after the change
};

struct SceneWindow {
  std::int32_t id = 0;
  Rect rect;
  bool open = false;
  bool visible = false;
  bool text = false;  // the window typed text appears in
};

struct ScenePoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScenePoint&, const ScenePoint&) = default;
};

class SyntheticDesktop {
 public:
  // Window ids, as the cache records name them.
  static constexpr std::int32_t kTextWindow = 101;
  static constexpr std::int32_t kMovingWindow = 102;
  static constexpr std::int32_t kBlinkingWindow = 103;
  // Glyph cell of the scene's text.
  static constexpr int kGlyphWidth = 8;
  static constexpr int kLineHeight = 16;

  SyntheticDesktop(int width, int height);

  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }
  std::uint64_t Frame() const noexcept { return frame_; }

  // Moves the scene on by one frame and returns what happened to the windows, in order
  // (the text window's repaints included).
  std::vector<WindowChange> Advance();
  // Applies one input event of the console. Events that are not input (colour depth, frame
  // rate, ...) are for the session and ignored here.
  void ApplyEvent(const TQRVEvent& event);

  // The whole picture as it stands, without the XOR marker and the pointer.
  void Compose(Bitmap& frame) const;
  // The XOR marker: its rectangle and picture, XORed onto the screen every frame.
  Rect MarkerRect() const noexcept;
  const Bitmap& MarkerPattern() const noexcept { return marker_; }
  // The pointer and its shape (pure green is transparent).
  ScenePoint Pointer() const noexcept { return pointer_; }
  const Bitmap& PointerShape() const noexcept { return pointerShape_; }

  const std::vector<SceneWindow>& Windows() const noexcept { return windows_; }
  const std::string& Text() const noexcept { return text_; }
  std::int32_t Focus() const noexcept { return focus_; }
  std::optional<ScenePoint> LastClick() const noexcept { return lastClick_; }
  // Where the first line of typed text starts.
  ScenePoint TextOrigin() const noexcept;

  // Draws text with the scene's glyphs (one pattern per character, 8 x 12 pixels in a 8 x 16
  // cell); lines break at '\n'.
  static void DrawText(Bitmap& target, int x, int y, std::string_view text, std::uint32_t colour);

 private:
  SceneWindow& WindowById(std::int32_t id);
  void DrawWindow(Bitmap& frame, const SceneWindow& window) const;
  void Repaint(std::vector<WindowChange>& changes, std::int32_t id);
  void SetFocus(std::int32_t id);

  int width_;
  int height_;
  std::uint64_t frame_ = 0;
  Bitmap background_;
  Bitmap marker_;
  Bitmap pointerShape_;
  std::vector<SceneWindow> windows_;  // bottom to top
  std::string text_;
  bool caretOn_ = true;
  bool shiftHeld_ = false;
  std::int32_t focus_ = kTextWindow;
  std::optional<ScenePoint> lastClick_;
  ScenePoint pointer_;
  bool pointerFollowsConsole_ = false;
  std::vector<std::int32_t> pendingRepaints_;
};

}  // namespace qrv::server
