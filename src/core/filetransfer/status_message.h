// TQRVStatusMessage: the progress of a copy and the log lines it writes, as the copy window
// shows them.
#pragma once

#include <cstdint>
#include <string>

namespace qrv {

// Log colours as 0x00BBGGRR.
using LogColor = std::uint32_t;
inline constexpr LogColor kLogRed = 0x0000FF;    // errors; each adds one to the error count
inline constexpr LogColor kLogGreen = 0x008000;  // per-file outcomes: kept, overwritten, deleted
inline constexpr LogColor kLogNavy = 0x800000;   // phases, and each copied file

struct TQRVStatusMessage {
  std::string ActionText;      // the text of "ftp_op_copying"
  std::string SourceText;      // source path of the current file
  std::string DestText;        // target path of the current file
  std::string InfoText;        // speed and time left
  std::string LogMessageText;  // one log line (log deliveries only)
  LogColor LogMessageColor = 0;
  std::int32_t Position1 = 0;   // percent of the current file
  std::uint32_t Position2 = 0;  // percent of the whole operation
  std::string TotalCount;       // "3 of 10": files done, "ftp_op_from", files in total
  bool HashChecking = false;    // an indeterminate bar; this engine always leaves it false
};

// Empty texts, zero numbers, HashChecking false.
inline void ClearStatus(TQRVStatusMessage& status) {
  status = TQRVStatusMessage{};
}

}  // namespace qrv
