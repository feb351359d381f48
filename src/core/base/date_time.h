// The protocol's date-time: a double counting days since 1899-12-30 00:00, the time of day as
// its fraction, with conversions to std::chrono (always UTC: no local-time adjustment).
#pragma once

#include <chrono>
#include <optional>

namespace qrv {

class DateTime {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  constexpr DateTime() = default;
  explicit constexpr DateTime(double days) : days_(days) {}

  constexpr double Days() const noexcept { return days_; }
  constexpr bool IsZero() const noexcept { return days_ == 0.0; }

  // Truncated to the millisecond, the resolution the format keeps reliably.
  static DateTime FromTimePoint(TimePoint time) noexcept;
  static DateTime Now() noexcept { return FromTimePoint(std::chrono::system_clock::now()); }

  // nullopt for values that are not finite, lie outside the years 1 to 9999 (which no file
  // system time stamp has) or outside what the system clock can hold. Negative values keep the
  // format's own rule: the integral part counts days back from 1899-12-30 and the fraction is the
  // time of day of that day (so -1.25 is 1899-12-29 06:00, not 18:00 the day before).
  std::optional<TimePoint> ToTimePoint() const noexcept;

  friend constexpr bool operator==(DateTime a, DateTime b) noexcept { return a.days_ == b.days_; }

 private:
  double days_ = 0.0;
};

}  // namespace qrv
