// Progress counters, the speed average and their texts.
#include "core/filetransfer/transfer_progress.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace qrv {
namespace {

// Binary units: FormatSpeed's thresholds are these exact values, so 1024 bytes per second already
// shows as 1 KiB per second.
constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr std::int64_t kGiB = 1024 * kMiB;

// a + b, held at the limits instead of overflowing: sizes come from the server.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // __builtin_add_overflow is a GCC and Clang builtin; it stores the wrapped sum and returns true
  // when the true sum does not fit.
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

// Formats the single value through the pattern and the number format, then appends the unit's
// text. The patterns end with a blank, which separates the number from the unit.
std::string FormatWithUnit(std::string_view pattern, FormatArg value, std::string_view unitKey,
                           const TTextMessages& texts, const NumberFormat& numbers) {
  // FormatMessage takes its arguments as a range, so the one value is wrapped in a one-element
  // array.
  const std::array<FormatArg, 1> args{std::move(value)};
  return FormatMessage(pattern, args, numbers) + texts.Text(unitKey);
}

}  // namespace

// A rolling window: at 11 samples the oldest is dropped before the new one is added. Samples 100,
// 200 and 300 give 200. A negative sample can pull the mean below zero, and that result becomes 0.
std::int64_t SpeedAverage::Add(std::int64_t bytesPerSecond) {
  if (samples_.size() == kSamples) samples_.pop_front();
  samples_.push_back(bytesPerSecond);
  // Summed as long double: samples may be large, and an overflow must not turn the mean
  // negative.
  const long double sum = std::accumulate(samples_.begin(), samples_.end(), 0.0L);
  // The cast truncates toward zero, so a mean of 200.9 gives 200.
  const auto mean = static_cast<std::int64_t>(sum / static_cast<long double>(samples_.size()));
  return std::max<std::int64_t>(mean, 0);
}

// The largest unit that the speed reaches is used. 1536 bytes per second gives 1.5 with the KiB
// unit; 1023 gives the whole number 1023 with the byte unit.
std::string FormatSpeed(std::int64_t bytesPerSecond, const TTextMessages& texts,
                        const NumberFormat& numbers) {
  const auto speed = static_cast<double>(bytesPerSecond);
  if (bytesPerSecond >= kGiB) {
    return FormatWithUnit("%f ", speed / 1024 / 1024 / 1024, "ftp_gb_per_sec", texts, numbers);
  }
  if (bytesPerSecond >= kMiB) {
    return FormatWithUnit("%f ", speed / 1024 / 1024, "ftp_mb_per_sec", texts, numbers);
  }
  if (bytesPerSecond >= kKiB) {
    return FormatWithUnit("%f ", speed / 1024, "ftp_kb_per_sec", texts, numbers);
  }
  return FormatWithUnit("%d ", bytesPerSecond, "ftp_b_per_sec", texts, numbers);
}

std::string FormatTimeLeft(std::int64_t seconds, const TTextMessages& texts) {
  // A negative estimate shows as zero seconds rather than as negative parts.
  seconds = std::max<std::int64_t>(seconds, 0);
  const std::int64_t days = seconds / 86400;
  // Hours wrap at 24 and minutes at 60 because the larger units hold the rest. 90061 gives 1 day,
  // 1 hour, 1 minute and 1 second.
  const std::int64_t hours = seconds / 3600 % 24;
  const std::int64_t minutes = seconds / 60 % 60;
  std::string text;
  const auto part = [&](std::int64_t value, std::string_view key, bool always) {
    // Once a part is written, every later part is written even when it is zero: 3600 gives 1 hour,
    // 0 minutes and 0 seconds. The seconds part is always written.
    if (always || !text.empty() || value > 0) {
      text += std::to_string(value) + texts.Text(key);
      // Seconds come last, so no blank follows them.
      if (key != "ftp_seconds") text += ' ';
    }
  };
  part(days, "ftp_days", false);
  part(hours, "ftp_hours", false);
  part(minutes, "ftp_minutes", false);
  part(seconds % 60, "ftp_seconds", true);
  return text;
}

// A whole or part of zero or below gives 0, and a part at or above the whole gives 100. The result
// is truncated: 199 of 200 gives 99.
std::int32_t Percent(std::int64_t part, std::int64_t whole) {
  if (whole <= 0 || part <= 0) return 0;
  if (part >= whole) return 100;
  // In long double: 100 * part overflows 64 bits for sizes beyond 92 PB.
  return static_cast<std::int32_t>(static_cast<long double>(part) * 100 / whole);
}

// lastRefresh_ starts at construction, so the first Refresh measures its speed from here.
TransferProgress::TransferProgress(const TTextMessages& texts, NumberFormat numbers,
                                   Clock::time_point now)
    : texts_(texts), numbers_(std::move(numbers)), lastRefresh_(now) {}

void TransferProgress::SetTotals(std::int64_t totalBytes, std::int64_t totalFiles) {
  // totalFiles is not clamped, so a count of 0 shows as "0" in TotalCountText.
  total_ = totalBytes <= 0 ? 1 : totalBytes;
  totalFiles_ = totalFiles;
}

void TransferProgress::AddCurrentBytes(std::int64_t bytes) {
  current_ = SaturatingAdd(current_, bytes);
}

// Only done_ and the file count change here; current_ keeps its value until it is set again.
void TransferProgress::FileDone(std::int64_t size) {
  done_ = SaturatingAdd(done_, size);
  ++filesDone_;
}

std::int64_t TransferProgress::SinceRefresh(Clock::time_point now) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - lastRefresh_).count();
}

void TransferProgress::Refresh(Clock::time_point now, const std::string& source,
                               const std::string& target, std::int64_t fileSize,
                               TQRVStatusMessage& status) {
  // The bytes moved since the last refresh. When current_ is smaller than the saved count, a new
  // file began, and all of its bytes count: a saved 900 and a current 200 give 200 rather than
  // -700.
  std::int64_t delta = current_ - currentAtRefresh_;
  if (delta < 0) delta = current_;  // a new file began
  const std::int64_t elapsed = SinceRefresh(now);
  std::int64_t speed = 0;
  std::int64_t timeLeft = 0;
  // With no time elapsed, no sample is taken and both speed and time left show as zero.
  if (elapsed > 0) {
    // Scaled from milliseconds to seconds and rounded: 500000 bytes in 250 ms gives a sample of
    // 2000000 bytes per second.
    const long double sample = static_cast<long double>(delta) * 1000 / elapsed;
    speed = speed_.Add(static_cast<std::int64_t>(sample + 0.5L));
    // The bytes still to move are the total minus the finished files and the current file's bytes.
    // This is clamped at 0 and divided by the averaged speed to give seconds.
    const std::int64_t left = SaturatingAdd(total_, -SaturatingAdd(done_, current_));
    if (speed > 0) timeLeft = std::max<std::int64_t>(left, 0) / speed;
  }
  // This becomes the baseline for the next delta, and it must be set even when no sample was
  // taken.
  currentAtRefresh_ = current_;

  // The status is cleared first so that log fields and HashChecking from an earlier use do not
  // remain.
  ClearStatus(status);
  status.ActionText = texts_.Text("ftp_op_copying");
  status.SourceText = source;
  status.DestText = target;
  // The percentage of the current file; a file size of 0 or less gives 0.
  status.Position1 = Percent(current_, fileSize);
  // Only finished files count toward the overall bar. Percent returns 0..100, so the cast to
  // unsigned cannot wrap.
  status.Position2 = static_cast<std::uint32_t>(Percent(done_, total_));
  status.InfoText = texts_.Format("ftp_op_average_speed", FormatSpeed(speed, texts_, numbers_),
                                  FormatTimeLeft(timeLeft, texts_));
  status.TotalCount = TotalCountText();
  // Set last, after SinceRefresh was read above, so the next sample measures from this refresh.
  lastRefresh_ = now;
}

void TransferProgress::Final(TQRVStatusMessage& status) const {
  ClearStatus(status);
  status.SourceText = " ";
  status.DestText = " ";
  // The file bar is shown full; the overall bar still comes from done_ and total_.
  status.Position1 = 100;
  status.Position2 = static_cast<std::uint32_t>(Percent(done_, total_));
  status.TotalCount = TotalCountText();
}

std::string TransferProgress::TotalCountText() const {
  // The files done, the "ftp_op_from" text and the total, such as 3 and 10.
  return std::to_string(filesDone_) + texts_.Text("ftp_op_from") + std::to_string(totalFiles_);
}

}  // namespace qrv
