// Today's local date on POSIX systems.
#include <time.h>

#include "core/platform/local_clock.h"

namespace qrv::platform {

std::chrono::year_month_day LocalDateToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r: the plain localtime shares one buffer between threads.
  if (::localtime_r(&now, &local) == nullptr) {
    return std::chrono::year_month_day(
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  }
  return std::chrono::year_month_day(std::chrono::year(local.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(local.tm_mday)));
}

}  // namespace qrv::platform
