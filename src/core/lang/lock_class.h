// The lock base of the language tables: one mutex that makes each of their operations atomic.
#pragma once

#include <mutex>

namespace qrv {

// Texts are looked up from worker threads while the main thread may be switching languages;
// every public operation of a derived table takes this lock for its whole duration.
class TLockClass {
 public:
  TLockClass(const TLockClass&) = delete;
  TLockClass& operator=(const TLockClass&) = delete;

 protected:
  TLockClass() = default;
  ~TLockClass() = default;

  [[nodiscard]] std::unique_lock<std::mutex> Lock() const {
    return std::unique_lock<std::mutex>(FCriticalSection);
  }

 private:
  mutable std::mutex FCriticalSection;
};

}  // namespace qrv
