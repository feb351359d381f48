// The duration type of connect, read and write limits, with a value for "wait for ever".
#pragma once

#include <chrono>

namespace qrv {

using Timeout = std::chrono::milliseconds;

// Any negative timeout means "no limit"; this is the one to write.
inline constexpr Timeout kNoTimeout{-1};

constexpr bool IsInfinite(Timeout timeout) noexcept {
  return timeout.count() < 0;
}

}  // namespace qrv
