// The CPU time this process has used so far, user and system together: what an idle session
// or window costs is the difference over a quiet interval.
#pragma once

#include <sys/resource.h>

namespace qrv::bench {

inline double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace qrv::bench
