// The numbers that open every session: the prologue marker, the route codes and the
// session codes that name the feature a session serves.
#pragma once

#include <cstdint>
#include <string_view>

namespace qrv {

// The first integer of every session, before the route code.
inline constexpr std::int32_t kPrologueMarker = 1;

enum class RouteCode : std::int32_t {
  kCascade = 1,   // opened to the first server of a chain, carrying the hop list
  kDirect = 2,    // opened to the target server itself
  kCallback = 4,  // opened to the console's own callback listener on the local host
};

enum class SessionCode : std::int32_t {
  kRemoteScreen = 1,
  kCommandChannel = 2,
  kLogon = 3,
  kSound = 4,
  kFileTransfer = 5,
  kVideoOverlay = 6,
  kServerUpgrade = 7,
  kTelnet = 9,
  kDeviceInventory = 10,
  kChatRelay = 11,
  kScreenRecorder = 12,
  kDragAndDrop = 13,
};

// A short English name for logs ("remote screen", "logon"); "unknown" for other numbers.
std::string_view SessionCodeName(std::int32_t code) noexcept;

}  // namespace qrv
