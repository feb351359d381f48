// Records of screen sessions.
#include "server/screen/screen_sessions.h"

namespace qrv::server {

// The change runs under the record's lock. It must not call Update, Snapshot or WaitUntil on the
// same record, since std::mutex is not recursive. Waiters are notified after the lock is released.
void ScreenSessionRecord::Update(const std::function<void(ScreenSessionState&)>& change) {
  {
    std::scoped_lock lock(mutex_);
    change(state_);
  }
  changed_.notify_all();
}

ScreenSessionState ScreenSessionRecord::Snapshot() const {
  std::scoped_lock lock(mutex_);
  return state_;
}

bool ScreenSessionRecord::WaitUntil(const std::function<bool(const ScreenSessionState&)>& done,
                                    std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // wait_for with a predicate returns the predicate's value when it ends, so a timeout that finds
  // `done` true still returns true.
  return changed_.wait_for(lock, timeout, [&] { return done(state_); });
}

std::shared_ptr<ScreenSessionRecord> ScreenSessions::Begin() {
  auto record = std::make_shared<ScreenSessionRecord>();
  {
    std::scoped_lock lock(mutex_);
    sessions_.push_back(record);
  }
  begun_.notify_all();
  return record;
}

std::shared_ptr<ScreenSessionRecord> ScreenSessions::WaitFor(std::size_t n,
                                                             std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate is size() > n, so n 0 waits for the first Begin. Records stay in the list for
  // the life of this object.
  if (!begun_.wait_for(lock, timeout, [&] { return sessions_.size() > n; })) return nullptr;
  return sessions_[n];
}

std::size_t ScreenSessions::Count() const {
  std::scoped_lock lock(mutex_);
  return sessions_.size();
}

}  // namespace qrv::server
