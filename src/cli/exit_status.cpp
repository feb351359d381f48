// Exit statuses for core errors.
#include "cli/exit_status.h"

namespace qrv::cli {

ExitStatus ExitStatusFor(ErrorKind kind) noexcept {
  // Any listed kind other than the three mapped ones breaks out to kFailed, and so does a value
  // outside the enumerators.
  switch (kind) {
    case ErrorKind::kConnectionFailed:
    case ErrorKind::kTimeout:
      return ExitStatus::kUnreachable;
    case ErrorKind::kAuthenticationRefused:
      return ExitStatus::kLogonRefused;
    case ErrorKind::kConnectionClosed:
    case ErrorKind::kProtocolError:
    case ErrorKind::kCancelled:
    case ErrorKind::kFileError:
    case ErrorKind::kCryptoError:
    case ErrorKind::kRefused:
    case ErrorKind::kNoRoute:
      break;
  }
  return ExitStatus::kFailed;
}

}  // namespace qrv::cli
