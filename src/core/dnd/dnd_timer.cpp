// The timer thread of the command-line client's drag-and-drop helper.
#include "core/dnd/dnd_timer.h"

#include <memory>

namespace qrv {

ThreadDnDTimers::ThreadDnDTimers(IMainThread& mainThread)
    : mainThread_(mainThread), thread_([this] { Run(); }) {}

ThreadDnDTimers::~ThreadDnDTimers() {
  *alive_ = false;  // on the main thread, like the posted functions that read it
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

IDnDTimers::TimerId ThreadDnDTimers::After(std::chrono::milliseconds delay,
                                           std::function<void()> f) {
  TimerId id = 0;
  {
    std::scoped_lock lock(mutex_);
    id = next_++;
    pending_[id] = {std::chrono::steady_clock::now() + delay, std::move(f)};
  }
  changed_.notify_all();
  return id;
}

void ThreadDnDTimers::Cancel(TimerId id) {
  std::scoped_lock lock(mutex_);
  pending_.erase(id);
}

void ThreadDnDTimers::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto first = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->second.posted) continue;
      if (first == pending_.end() || it->second.due < first->second.due) first = it;
    }
    if (first == pending_.end()) {
      changed_.wait(lock);
      continue;
    }
    // A copy: the wait reads the deadline again after it woke, when Cancel may have erased
    // the timer.
    const std::chrono::steady_clock::time_point due = first->second.due;
    if (std::chrono::steady_clock::now() < due) {
      changed_.wait_until(lock, due);
      continue;
    }
    const TimerId id = first->first;
    first->second.posted = true;
    lock.unlock();
    // The timer may be cancelled on the main thread before the posted function runs: it
    // checks there, under the same rules as Cancel.
    mainThread_.Post([this, id, alive = alive_] {
      if (!*alive) return;
      std::function<void()> f;
      {
        std::scoped_lock inner(mutex_);
        const auto found = pending_.find(id);
        if (found == pending_.end()) return;
        f = std::move(found->second.f);
        pending_.erase(found);
      }
      f();
    });
    lock.lock();
  }
}

}  // namespace qrv
