// What a screen session negotiates: the 24-byte render parameters of the current protocol
// generation (from server version 4100), the six integers of the legacy one, and the
// viewer's settings both are filled from.
//
//   TRenderParams, little-endian, packed:
//   offset size  written by  field
//    0     1     viewer      colour depth in bits
//    1     4     viewer      CPU usage level 0..3
//    5     4     viewer      frames per second 1..25
//    9     4     viewer      session flags
//   13     1     viewer      cache mode (0 standard, 1 economy)
//   14     1     viewer      always 1
//   15     4     server      screen width
//   19     4     server      screen height
//   23     1     server      non-zero: the server offers video overlay
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/screen/pixel_format.h"

namespace qrv {

inline constexpr std::size_t kRenderParamsSize = 24;
// The first server version that speaks the current (full-duplex) generation.
inline constexpr std::int32_t kFirstFullDuplexServer = 4100;

struct TRenderParams {
  std::uint8_t colorBits = 0;
  std::int32_t cpuUsage = 0;
  std::int32_t fps = 0;
  std::uint32_t flags = 0;
  std::uint8_t cacheMode = 0;
  std::uint8_t always1 = 1;
  std::int32_t serverWidth = 0;
  std::int32_t serverHeight = 0;
  std::uint8_t overlay = 0;

  friend bool operator==(const TRenderParams&, const TRenderParams&) = default;
};

using RenderParamsBytes = std::array<std::uint8_t, kRenderParamsSize>;

RenderParamsBytes WriteRenderParams(const TRenderParams& params) noexcept;
TRenderParams ReadRenderParams(std::span<const std::uint8_t, kRenderParamsSize> bytes) noexcept;

// The session settings a screen session asks of the server, copied from the connection
// record when the session starts.
struct RenderSettings {
  PixelFormat colorFormat = PixelFormat::k15Bit;  // ColorDepth
  std::int32_t cpuUsage = 1;                      // CPUUsage
  std::int32_t fps = 10;                          // FFPS
  std::uint32_t flags = 0;                        // FFlags
  std::int32_t cacheMode = 0;                     // FChacheMode
  int remoteCursorMode = 0;                       // FRemoteCursorMode
  int localCursorMode = 0;                        // FLocalCursorMode
  bool fullControl = false;                       // FullControl
};

// The viewer's answer to the server's 24 bytes: bytes 0 to 14 from the settings (flags
// whole, as given), bytes 15 to 23 exactly as the server sent them.
RenderParamsBytes AnswerRenderParams(std::span<const std::uint8_t, kRenderParamsSize> received,
                                     const RenderSettings& settings) noexcept;

// The colour depth a legacy session asks for: 8, 15, 16 and 24 for their formats; 1- and
// 4-bit ask for 8, device, 32-bit and custom for 15.
int LegacyColorBits(PixelFormat format) noexcept;

// The six integers a legacy session sends after the server's size: colour depth in bits,
// CPU usage, frames per second, flags, cache mode, and 1.
std::array<std::int32_t, 6> LegacyNegotiation(const RenderSettings& settings) noexcept;

// What each legacy cycle starts with: 2 asks for cursor records to draw locally (remote
// cursor mode 1, or mode 0 in a view-only session), 1 otherwise.
std::int32_t LegacyCursorRequest(const RenderSettings& settings) noexcept;

}  // namespace qrv
