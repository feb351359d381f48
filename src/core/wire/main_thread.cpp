// The queue-based main thread of programs without an event loop.
#include "core/wire/main_thread.h"

namespace qrv {

// Send compares the calling thread with this id to decide whether it may run f at once.
QueuedMainThread::QueuedMainThread() : mainThreadId_(std::this_thread::get_id()) {}

QueuedMainThread::~QueuedMainThread() {
  ShutDown();
}

// After ShutDown, f is dropped without running. The notify happens after the lock is released.
void QueuedMainThread::Post(std::function<void()> f) {
  {
    std::scoped_lock lock(mutex_);
    if (shutDown_) return;
    queue_.push_back({std::move(f), nullptr});
  }
  queued_.notify_one();
}

// Running f inline on the main thread avoids waiting for a queue that only this same thread would
// drain. ran lives on this stack, and RunItem sets it under mutex_.
void QueuedMainThread::Send(std::function<void()> f) {
  if (std::this_thread::get_id() == mainThreadId_) {
    f();
    return;
  }
  bool ran = false;
  std::unique_lock lock(mutex_);
  if (shutDown_) return;
  queue_.push_back({std::move(f), &ran});
  queued_.notify_one();
  done_.wait(lock, [&] { return ran || shutDown_; });
}

// Returns false once shut down, even if items remain, so Drain stops at once.
bool QueuedMainThread::PopOne(Item& item) {
  std::scoped_lock lock(mutex_);
  if (queue_.empty() || shutDown_) return false;
  item = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

// The guard's destructor runs whether item.function returns or throws.
void QueuedMainThread::RunItem(Item& item) {
  // Send's caller must be released even when the function throws.
  struct Release {
    QueuedMainThread& self;
    bool* ran;
    ~Release() {
      if (ran == nullptr) return;
      {
        std::scoped_lock lock(self.mutex_);
        *ran = true;
      }
      self.done_.notify_all();
    }
  } release{*this, item.ran};
  item.function();
}

// Items are popped one at a time so mutex_ is not held while a function runs. Functions queued
// during the drain run in the same call.
std::size_t QueuedMainThread::Drain() {
  std::size_t count = 0;
  Item item;
  while (PopOne(item)) {
    RunItem(item);
    ++count;
  }
  return count;
}

// On timeout it drains once more, then returns done(). A shutdown also ends the loop with done().
bool QueuedMainThread::RunUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Drain();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    const std::size_t seen = generation_;
    if (!queued_.wait_until(lock, deadline,
                            [&] { return !queue_.empty() || shutDown_ || generation_ != seen; })) {
      lock.unlock();
      Drain();
      return done();
    }
    if (shutDown_) return done();
  }
}

void QueuedMainThread::Wake() {
  {
    std::scoped_lock lock(mutex_);
    ++generation_;
  }
  queued_.notify_all();
}

// Both condition variables are notified: the first wakes RunUntil, the second releases every Send
// waiting on done_.
void QueuedMainThread::ShutDown() {
  {
    std::scoped_lock lock(mutex_);
    shutDown_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  done_.notify_all();
}

}  // namespace qrv
