// The timers of the drag-and-drop helper, behind a small interface: the GUI runs them on its
// event loop, the command-line client on a timer thread that posts to its main thread, and
// tests on a clock they advance by hand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "core/wire/main_thread.h"

namespace qrv {

class IDnDTimers {
 public:
  using TimerId = std::uint64_t;
  virtual ~IDnDTimers() = default;
  // Runs f once on the main thread after the delay; returns an id for Cancel (never 0).
  virtual TimerId After(std::chrono::milliseconds delay, std::function<void()> f) = 0;
  // Forgets a timer that has not run yet; an unknown or spent id is ignored. Main thread.
  virtual void Cancel(TimerId id) = 0;
};

// Timers kept by a thread of their own, each posted to the main thread when due.
class ThreadDnDTimers final : public IDnDTimers {
 public:
  explicit ThreadDnDTimers(IMainThread& mainThread);
  ~ThreadDnDTimers() override;

  TimerId After(std::chrono::milliseconds delay, std::function<void()> f) override;
  void Cancel(TimerId id) override;

 private:
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::function<void()> f;
    bool posted = false;  // handed to the main thread, which runs it unless cancelled first
  };
  void Run();

  IMainThread& mainThread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<TimerId, Pending> pending_;  // guarded by mutex_
  TimerId next_ = 1;                    // guarded by mutex_
  bool stopping_ = false;               // guarded by mutex_
  // Cleared by the destructor, so a timer posted but not yet run on the main thread does
  // nothing once its owner has gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::thread thread_;
};

}  // namespace qrv
