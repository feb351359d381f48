// Error kinds and the error type raised by core code.
#include "core/base/error.h"

namespace qrv {

std::string_view ErrorKindName(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::kConnectionFailed:
      return "connection failed";
    case ErrorKind::kConnectionClosed:
      return "connection closed";
    case ErrorKind::kTimeout:
      return "timed out";
    case ErrorKind::kProtocolError:
      return "protocol error";
    case ErrorKind::kAuthenticationRefused:
      return "authentication refused";
    case ErrorKind::kCancelled:
      return "cancelled";
    case ErrorKind::kFileError:
      return "file error";
    case ErrorKind::kCryptoError:
      return "crypto error";
    case ErrorKind::kRefused:
      return "refused";
    case ErrorKind::kNoRoute:
      return "no route";
  }
  return "unknown error";
}

Error::Error(ErrorKind kind, const std::string& message, int osError)
    : std::runtime_error(message), kind_(kind), osError_(osError) {}

}  // namespace qrv
