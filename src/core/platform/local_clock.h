// The calendar date on the user's local clock.
#pragma once

#include <chrono>

namespace qrv::platform {

// Today's date in the local time zone (the date a user would read off the desktop clock).
std::chrono::year_month_day LocalDateToday();

}  // namespace qrv::platform
