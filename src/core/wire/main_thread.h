// How worker threads reach the thread that owns the windows (or the CLI's main loop):
// completion handlers, synchronised calls and posted messages all go through IMainThread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qrv {

class IMainThread {
 public:
  virtual ~IMainThread() = default;
  // Runs f later on the main thread; returns at once. Any thread may call it.
  virtual void Post(std::function<void()> f) = 0;
  // Runs f on the main thread and waits until it has run. Called on the main thread itself,
  // it runs f at once. Returns without running f if the main thread has shut down.
  virtual void Send(std::function<void()> f) = 0;
};

// The main thread of a program without an event loop (the CLI): functions queue up until
// the owning thread drains them. The thread that constructs it is the main thread.
class QueuedMainThread final : public IMainThread {
 public:
  QueuedMainThread();
  ~QueuedMainThread() override;

  void Post(std::function<void()> f) override;
  void Send(std::function<void()> f) override;

  // Main thread only: runs everything queued so far (and what those functions queue);
  // returns how many functions ran.
  std::size_t Drain();
  // Main thread only: runs queued functions until `done` returns true (checked after each
  // one and whenever woken) or the timeout passes; returns done().
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Wakes a RunUntil so it checks `done` again (for conditions set outside any function).
  void Wake();

  // Main thread only: runs nothing more. Queued functions are dropped and every waiting and
  // later Send returns without running its function, so no worker blocks for ever.
  void ShutDown();

 private:
  struct Item {
    std::function<void()> function;
    bool* ran = nullptr;  // set under mutex_ by the main thread for Send's caller
  };
  bool PopOne(Item& item);
  void RunItem(Item& item);

  const std::thread::id mainThreadId_;
  std::mutex mutex_;
  std::condition_variable queued_;  // the main thread waits here for work
  std::condition_variable done_;    // Send's callers wait here for their function
  std::deque<Item> queue_;
  bool shutDown_ = false;
  std::size_t generation_ = 0;  // bumped by Wake, so RunUntil looks at done() again
};

// For tests: runs every function at once on the calling thread, one at a time, as if that
// thread were the main thread.
class InlineMainThread final : public IMainThread {
 public:
  void Post(std::function<void()> f) override { Run(f); }
  void Send(std::function<void()> f) override { Run(f); }

 private:
  void Run(const std::function<void()>& f) {
    std::scoped_lock lock(mutex_);
    f();
  }
  std::recursive_mutex mutex_;  // a function may post again from inside
};

}  // namespace qrv
