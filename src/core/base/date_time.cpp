// Conversions between the protocol's date-time and std::chrono.
#include "core/base/date_time.h"

#include <cmath>

namespace qrv {
namespace {

using std::chrono::milliseconds;

// Day 0 of the format (1899-12-30) is 25569 days before the Unix epoch.
constexpr double kUnixEpochDays = 25569.0;
constexpr double kMillisecondsPerDay = 86'400'000.0;
// 0001-01-01 and the last day of 9999, the range the format is defined for.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958466.0;  // exclusive: 10000-01-01

}  // namespace

DateTime DateTime::FromTimePoint(TimePoint time) noexcept {
  const auto ms = std::chrono::floor<milliseconds>(time.time_since_epoch()).count();
  // Whole days and the time of day apart: the format's fraction is always a time of day.
  const auto msPerDay = static_cast<long long>(kMillisecondsPerDay);
  long long day = ms / msPerDay;
  long long rest = ms % msPerDay;
  if (rest < 0) {
    rest += msPerDay;
    --day;
  }
  const double formatDay = static_cast<double>(day) + kUnixEpochDays;
  const double fraction = static_cast<double>(rest) / kMillisecondsPerDay;
  // Before 1899-12-30 the time of day is subtracted: -1.25 is 1899-12-29 06:00.
  const double days = formatDay < 0 ? formatDay - fraction : formatDay + fraction;
  return DateTime(days);
}

std::optional<DateTime::TimePoint> DateTime::ToTimePoint() const noexcept {
  if (!std::isfinite(days_) || days_ < kFirstDay || days_ >= kLastDay) return std::nullopt;
  const double whole = std::trunc(days_);
  const double fraction = std::fabs(days_ - whole);
  const double ms =
      std::round((whole - kUnixEpochDays) * kMillisecondsPerDay + fraction * kMillisecondsPerDay);
  // The system clock counts finer than milliseconds and so spans fewer years (about 1678 to
  // 2262 with nanoseconds).
  const auto earliest = std::chrono::ceil<milliseconds>(TimePoint::min().time_since_epoch());
  const auto latest = std::chrono::floor<milliseconds>(TimePoint::max().time_since_epoch());
  if (ms < static_cast<double>(earliest.count()) || ms > static_cast<double>(latest.count())) {
    return std::nullopt;
  }
  return TimePoint(
      std::chrono::duration_cast<TimePoint::duration>(milliseconds(static_cast<long long>(ms))));
}

}  // namespace qrv
