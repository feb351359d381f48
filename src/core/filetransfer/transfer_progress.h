// The progress of a download or upload: counters, the moving average of the speed, and the
// texts of speed and time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "core/filetransfer/status_message.h"
#include "core/lang/message_format.h"
#include "core/lang/text_messages.h"

namespace qrv {

// AverageSpeed: the mean of the last 11 samples, never below 0.
class SpeedAverage {
 public:
  static constexpr std::size_t kSamples = 11;
  std::int64_t Add(std::int64_t bytesPerSecond);

 private:
  std::deque<std::int64_t> samples_;
};

// "%f " of the speed in GiB, MiB or KiB per second with the unit's text ("ftp_gb_per_sec",
// "ftp_mb_per_sec", "ftp_kb_per_sec"); below 1024 "%d " bytes and "ftp_b_per_sec".
std::string FormatSpeed(std::int64_t bytesPerSecond, const TTextMessages& texts,
                        const NumberFormat& numbers = {});

// Days, hours and minutes from the first that is not zero, then always the seconds, each
// followed by its unit's text ("ftp_days", "ftp_hours", "ftp_minutes", "ftp_seconds") and
// joined with blanks: 3700 gives "1 h 1 min 40 s" in English.
std::string FormatTimeLeft(std::int64_t seconds, const TTextMessages& texts);

// Counters of one transfer: total bytes T and files N, bytes D and files F done, and the
// bytes B of the current file. The worker that owns it is the only thread that calls it.
class TransferProgress {
 public:
  using Clock = std::chrono::steady_clock;

  TransferProgress(const TTextMessages& texts, NumberFormat numbers, Clock::time_point now);

  // Total bytes 0 (or less) count as 1, so the overall percentage stays defined.
  void SetTotals(std::int64_t totalBytes, std::int64_t totalFiles);
  void SetCurrentBytes(std::int64_t bytes) { current_ = bytes; }
  void AddCurrentBytes(std::int64_t bytes);
  // A file reached its end (copied, kept or failed): its size and one file count as done.
  void FileDone(std::int64_t size);

  // Milliseconds since the last refresh.
  std::int64_t SinceRefresh(Clock::time_point now) const;

  // Takes a speed sample and writes the status: action, paths, percentages, speed and time
  // left, file count. The caller holds the status's lock.
  void Refresh(Clock::time_point now, const std::string& source, const std::string& target,
               std::int64_t fileSize, TQRVStatusMessage& status);
  // The status after the last file: blank paths, the file bar full, the totals.
  void Final(TQRVStatusMessage& status) const;

  std::int64_t TotalBytes() const { return total_; }
  std::int64_t BytesDone() const { return done_; }
  std::int64_t FilesDone() const { return filesDone_; }

 private:
  std::string TotalCountText() const;

  const TTextMessages& texts_;
  NumberFormat numbers_;
  std::int64_t total_ = 1;
  std::int64_t totalFiles_ = 0;
  std::int64_t done_ = 0;
  std::int64_t filesDone_ = 0;
  std::int64_t current_ = 0;
  std::int64_t currentAtRefresh_ = 0;
  Clock::time_point lastRefresh_;
  SpeedAverage speed_;
};

// 100 * part / whole in 0..100, without overflow for any values (a server may send any).
std::int32_t Percent(std::int64_t part, std::int64_t whole);

}  // namespace qrv
