// Names of the session codes, for logs.
#include "core/session/session_codes.h"

namespace qrv {

// Any integer is cast to SessionCode. A number with no enumerator, such as 8, falls through the
// switch to "unknown".
std::string_view SessionCodeName(std::int32_t code) noexcept {
  switch (static_cast<SessionCode>(code)) {
    case SessionCode::kRemoteScreen:
      return "remote screen";
    case SessionCode::kCommandChannel:
      return "command channel";
    case SessionCode::kLogon:
      return "logon";
    case SessionCode::kSound:
      return "sound";
    case SessionCode::kFileTransfer:
      return "file transfer";
    case SessionCode::kVideoOverlay:
      return "video overlay";
    case SessionCode::kServerUpgrade:
      return "server upgrade";
    case SessionCode::kTelnet:
      return "telnet";
    case SessionCode::kDeviceInventory:
      return "device inventory";
    case SessionCode::kChatRelay:
      return "chat relay";
    case SessionCode::kScreenRecorder:
      return "screen recorder";
    case SessionCode::kDragAndDrop:
      return "drag and drop";
  }
  // This is also reached for negative numbers and numbers above 13.
  return "unknown";
}

}  // namespace qrv
