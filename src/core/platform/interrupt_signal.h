// Ctrl+C while a command-line program works: it is counted rather than ending the program,
// so the program can cancel its work on the first and stop at once on the second. The
// handler only counts; the program looks at the count from its own loop.
#pragma once

namespace qrv::platform {

// While one is alive, interrupt requests (SIGINT on POSIX systems) are counted instead of
// ending the program; the previous handling returns with its destruction. One at a time.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The requests since this watch began.
  int Count() const noexcept;
};

}  // namespace qrv::platform
