// Runs logon work on a bounded set of threads: refreshing ten thousand entries queues ten
// thousand jobs but never starts more than kMaxLogonThreads threads. It also keeps each
// record's FLoggin, so that one record is logged on by one job at a time, and parks a job
// that needs a record another job is logging on until that logon ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/addressbook/connection.h"

namespace qrv {

class ILogonJob {
 public:
  virtual ~ILogonJob() = default;
  // On a scheduler thread. Returns when the job is done, or when it parked itself through
  // ClaimOrPark (it is run again, from where it stopped, once the record is released).
  virtual void Run() = 0;
  // Any thread: end the work in hand soon (wake a blocked session); the job is not run again.
  virtual void Stop() noexcept = 0;
};

class LogonScheduler {
 public:
  // Logon threads that may run at once: enough to refresh a large address book quickly,
  // few enough that a refresh does not exhaust threads or sockets.
  static constexpr std::size_t kMaxLogonThreads = 32;

  explicit LogonScheduler(std::size_t maxThreads = kMaxLogonThreads);
  ~LogonScheduler();  // Stop()

  LogonScheduler(const LogonScheduler&) = delete;
  LogonScheduler& operator=(const LogonScheduler&) = delete;

  // Queues the job; a thread takes it when one is free (a new one is started while fewer
  // than the maximum exist). Ignored after Stop.
  void Submit(std::shared_ptr<ILogonJob> job);

  // Sets the record's FLoggin; false when it was already set (a logon for it runs).
  bool Claim(TQRVConnection& record);
  // Claim, or, when the record is busy, parks the job until Release of that record (checked
  // and parked in one step, so a release in between cannot be missed).
  bool ClaimOrPark(TQRVConnection& record, std::shared_ptr<ILogonJob> job);
  // Clears FLoggin and queues again the jobs parked on the record. Any thread.
  void Release(TQRVConnection& record);

  // Stops the running jobs, drops the queued and parked ones and joins every thread. Not
  // from a job's own thread.
  void Stop();

  // Threads started so far (they stay until Stop): never more than the maximum.
  std::size_t ThreadCount() const;

 private:
  void Work();
  // Starts threads while queued jobs outnumber the threads free to take them (mutex_ held).
  void SpawnAsNeeded();

  const std::size_t maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::shared_ptr<ILogonJob>> queue_;
  std::multimap<const TQRVConnection*, std::shared_ptr<ILogonJob>> parked_;
  std::set<std::shared_ptr<ILogonJob>> running_;
  std::vector<std::thread> threads_;
  std::size_t idleThreads_ = 0;      // waiting for a job
  std::size_t startingThreads_ = 0;  // started, not yet waiting
  bool stopping_ = false;
};

}  // namespace qrv
