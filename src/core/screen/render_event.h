// TQRVEvent: one input event of a screen session (mouse, key, or a control request such as a
// colour-depth change), 20 bytes little-endian on the wire. Event blocks are these records
// back to back, packed (deflated, then encrypted).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qrv {

inline constexpr std::size_t kEventSize = 20;

enum RenderEventType : std::int32_t {
  kEventMouse = 1,           // dx, dy: absolute 0..65535; dwFlags: mouse input flags
  kEventKey = 2,             // btVk: virtual key; dwFlags: kKeyPress.. kKeyReleaseExtended
  kEventColorDepth = 3,      // dwFlags: bits per pixel
  kEventFullPicture = 4,     // send the whole picture again
  kEventCpuUsage = 5,        // btVk: frames per second; dwFlags: CPU usage level 0..3
  kEventWheel = 6,           // dwFlags: wheel delta
  kEventFlags = 7,           // dwFlags: the connection's session flags
  kEventCtrlAltDel = 8,      // the secure attention sequence
  kEventCacheMode = 10,      // dwFlags: 0 standard, 1 economy
  kEventSelectMonitor = 11,  // dwFlags: monitor index, -1 the entire desktop
};

// Mouse input flags; every mouse event carries the absolute-position bit.
inline constexpr std::int32_t kMouseAbsolute = 0x8000;
inline constexpr std::int32_t kMouseMove = 0x8001;
inline constexpr std::int32_t kMouseLeftDown = 0x8002;
inline constexpr std::int32_t kMouseLeftUp = 0x8004;
inline constexpr std::int32_t kMouseRightDown = 0x8008;
inline constexpr std::int32_t kMouseRightUp = 0x8010;
inline constexpr std::int32_t kMouseMiddleDown = 0x8020;
inline constexpr std::int32_t kMouseMiddleUp = 0x8040;

// Key event flags.
inline constexpr std::int32_t kKeyPress = 0;
inline constexpr std::int32_t kKeyPressExtended = 1;
inline constexpr std::int32_t kKeyRelease = 2;
inline constexpr std::int32_t kKeyReleaseExtended = 3;

// Monitor index that asks for the whole desktop.
inline constexpr std::int32_t kEntireDesktop = -1;

struct TQRVEvent {
  std::int32_t iEventType = 0;
  std::uint32_t btVk = 0;
  std::uint32_t dx = 0;
  std::uint32_t dy = 0;
  std::int32_t dwFlags = 0;

  friend bool operator==(const TQRVEvent&, const TQRVEvent&) = default;
};

std::array<std::uint8_t, kEventSize> EventBytes(const TQRVEvent& event) noexcept;
TQRVEvent ReadEvent(std::span<const std::uint8_t, kEventSize> bytes) noexcept;
// Appends the event's 20 bytes.
void AppendEvent(std::vector<std::uint8_t>& out, const TQRVEvent& event);
// The whole events of a block, in order; trailing bytes short of an event are ignored.
std::vector<TQRVEvent> ReadEvents(std::span<const std::uint8_t> block);

// Event builders, every field not named zero.
TQRVEvent MouseEvent(std::int32_t flags, std::uint32_t dx, std::uint32_t dy) noexcept;
TQRVEvent KeyEvent(std::uint32_t virtualKey, std::int32_t flags) noexcept;
TQRVEvent ControlEvent(RenderEventType type, std::int32_t flags = 0,
                       std::uint32_t virtualKey = 0) noexcept;

}  // namespace qrv
