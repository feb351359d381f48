// A signal one thread raises to end another thread's waits at once: a name look-up, an ICMP
// echo. Raised once, it stays raised.
#pragma once

#include <atomic>

namespace qrv::platform {

class Cancellation {
 public:
  Cancellation();
  ~Cancellation();
  Cancellation(const Cancellation&) = delete;
  Cancellation& operator=(const Cancellation&) = delete;

  // Safe from any thread, any number of times.
  void Cancel() noexcept;
  bool IsCancelled() const noexcept { return cancelled_.load(); }

  // For the platform's waits: a descriptor that becomes readable once Cancel has run.
  int WaitDescriptor() const noexcept { return readFd_; }

 private:
  std::atomic<bool> cancelled_{false};
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace qrv::platform
