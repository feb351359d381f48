// The remote computer's monitors as the monitor-list reply (command 15) carries them:
// TQRVMonitorInfo records of 108 bytes, little-endian, back to back.
//
//   0  Handle        4   the remote monitor's handle
//   4  cbSize        4   must be 104
//   8  rcMonitor    16   left, top, right, bottom (signed)
//  24  rcWork       16   the work area, same layout
//  40  dwFlags       4   value 1: the primary monitor
//  44  szDevice     64   32 UTF-16 code units, zero-terminated unless full
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrv {

inline constexpr std::size_t kMonitorInfoSize = 108;
inline constexpr std::uint32_t kMonitorInfoExSize = 104;  // Info.cbSize
inline constexpr std::uint32_t kMonitorPrimary = 1;       // Info.dwFlags

struct MonitorRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const MonitorRect&, const MonitorRect&) = default;
};

struct TQRVMonitorInfo {
  std::uint32_t Handle = 0;
  struct {
    std::uint32_t cbSize = kMonitorInfoExSize;
    MonitorRect rcMonitor;
    MonitorRect rcWork;
    std::uint32_t dwFlags = 0;
    std::array<char16_t, 32> szDevice{};
  } Info;

  // szDevice up to its first zero (or all 32 units), as UTF-8.
  std::string DeviceName() const;
  // Stores the name, cut to 32 UTF-16 units.
  void SetDeviceName(std::string_view utf8);
  bool Primary() const noexcept { return (Info.dwFlags & kMonitorPrimary) != 0; }
};

using TQRVMonitorArray = std::vector<TQRVMonitorInfo>;

// Reads records while at least 108 bytes remain; a record whose cbSize is not 104 ends the
// list, and a shorter tail is ignored.
TQRVMonitorArray ReadMonitorList(std::span<const std::uint8_t> data);
// The records back to back, for the server's reply.
std::vector<std::uint8_t> WriteMonitorList(const TQRVMonitorArray& monitors);

// The monitor menu's caption of a record: the device name, and for the primary monitor
// " (", primaryText, ")".
std::string MonitorCaption(const TQRVMonitorInfo& monitor, std::string_view primaryText);

}  // namespace qrv
