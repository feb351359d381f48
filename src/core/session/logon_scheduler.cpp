// The bounded pool of logon threads.
#include "core/session/logon_scheduler.h"

#include "core/base/log.h"

namespace qrv {

// A maximum of zero becomes one, so submitted jobs still get a thread.
LogonScheduler::LogonScheduler(std::size_t maxThreads)
    : maxThreads_(maxThreads == 0 ? 1 : maxThreads) {}

LogonScheduler::~LogonScheduler() {
  Stop();
}

void LogonScheduler::Submit(std::shared_ptr<ILogonJob> job) {
  std::scoped_lock lock(mutex_);
  if (stopping_) return;
  queue_.push_back(std::move(job));
  SpawnAsNeeded();
  queued_.notify_one();
}

void LogonScheduler::SpawnAsNeeded() {
  // Idle and starting threads both count as free, so a burst of Submit calls does not start one
  // thread per job. For example, with 3 jobs queued, 1 thread idle and 1 starting, one more thread
  // starts if the maximum allows it.
  while (threads_.size() < maxThreads_ && queue_.size() > idleThreads_ + startingThreads_) {
    ++startingThreads_;
    threads_.emplace_back([this] { Work(); });
  }
}

bool LogonScheduler::Claim(TQRVConnection& record) {
  std::scoped_lock lock(mutex_);
  return !record.FLoggin.exchange(true);
}

bool LogonScheduler::ClaimOrPark(TQRVConnection& record, std::shared_ptr<ILogonJob> job) {
  std::scoped_lock lock(mutex_);
  if (!record.FLoggin.exchange(true)) return true;
  // After Stop the job is dropped, not parked, and the caller still gets false.
  if (!stopping_) parked_.emplace(&record, std::move(job));
  return false;
}

void LogonScheduler::Release(TQRVConnection& record) {
  std::scoped_lock lock(mutex_);
  record.FLoggin = false;
  const auto [first, last] = parked_.equal_range(&record);
  // When nothing is parked on the record, no thread is started or woken.
  if (first == last) return;
  for (auto it = first; it != last; ++it)
    queue_.push_back(std::move(it->second));
  parked_.erase(first, last);
  SpawnAsNeeded();
  queued_.notify_all();
}

void LogonScheduler::Stop() {
  std::vector<std::thread> threads;
  {
    std::scoped_lock lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    queue_.clear();
    parked_.clear();
    for (const auto& job : running_)
      job->Stop();
    // The threads are moved out and joined after the lock is released, because each worker must
    // take mutex_ to see stopping_ and return.
    threads.swap(threads_);
  }
  queued_.notify_all();
  for (std::thread& thread : threads)
    thread.join();
}

std::size_t LogonScheduler::ThreadCount() const {
  std::scoped_lock lock(mutex_);
  return threads_.size();
}

void LogonScheduler::Work() {
  std::unique_lock lock(mutex_);
  --startingThreads_;
  for (;;) {
    ++idleThreads_;
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idleThreads_;
    if (stopping_) return;
    std::shared_ptr<ILogonJob> job = std::move(queue_.front());
    queue_.pop_front();
    // running_ keeps the job reachable so that Stop can call its Stop while this thread runs it
    // unlocked.
    running_.insert(job);
    lock.unlock();
    try {
      job->Run();
    } catch (const std::exception& error) {
      Log(LogLevel::kError, std::string("a logon job ended with an error: ") + error.what());
    }
    lock.lock();
    running_.erase(job);
  }
}

}  // namespace qrv
