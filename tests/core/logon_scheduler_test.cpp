// The logon scheduler: a refresh of many entries runs on a bounded number of threads, a
// record is claimed by one logon at a time, and a job parked on a busy record runs again
// when that record is released. Synchronised with condition variables, never by sleeping.
#include "core/session/logon_scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace qrv {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 20s;  // only reached when something is broken

// Shared by the jobs of one test: counts what they do and holds them at a gate.
struct Board {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int maxRunning = 0;
  int started = 0;
  int finished = 0;
  bool gateOpen = false;
  int stops = 0;
  int parked = 0;

  template <typename Predicate>
  bool WaitFor(Predicate predicate) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, predicate);
  }
  void Update(const std::function<void()>& change) {
    {
      std::scoped_lock lock(mutex);
      change();
    }
    changed.notify_all();
  }
};

// Runs until the gate opens (or it is stopped), counting itself while it runs.
class GatedJob final : public ILogonJob {
 public:
  explicit GatedJob(Board& board) : board_(board) {}
  void Run() override {
    board_.Update([&] {
      ++board_.started;
      board_.maxRunning = std::max(board_.maxRunning, ++board_.running);
    });
    std::unique_lock lock(board_.mutex);
    board_.changed.wait(lock, [&] { return board_.gateOpen || stopped_; });
    --board_.running;
    ++board_.finished;
    lock.unlock();
    board_.changed.notify_all();
  }
  void Stop() noexcept override {
    board_.Update([&] {
      stopped_ = true;
      ++board_.stops;
    });
  }

 private:
  Board& board_;
  bool stopped_ = false;  // guarded by board_.mutex
};

TEST(LogonSchedulerTest, ManyLogonsRunOnAtMostTheMaximumOfThreads) {
  constexpr int kJobs = 100;
  constexpr int kMax = static_cast<int>(LogonScheduler::kMaxLogonThreads);
  Board board;
  LogonScheduler scheduler;
  for (int i = 0; i < kJobs; ++i)
    scheduler.Submit(std::make_shared<GatedJob>(board));
  ASSERT_TRUE(board.WaitFor([&] { return board.running == kMax; }));
  EXPECT_EQ(scheduler.ThreadCount(), LogonScheduler::kMaxLogonThreads);
  board.Update([&] { board.gateOpen = true; });
  ASSERT_TRUE(board.WaitFor([&] { return board.finished == kJobs; }));
  EXPECT_EQ(board.maxRunning, kMax);
  EXPECT_EQ(scheduler.ThreadCount(), LogonScheduler::kMaxLogonThreads);
}

// A job that needs a record: claims it, or parks until it is released.
class ClaimingJob final : public ILogonJob, public std::enable_shared_from_this<ClaimingJob> {
 public:
  ClaimingJob(LogonScheduler& scheduler, TQRVConnection& record, Board& board)
      : scheduler_(scheduler), record_(record), board_(board) {}
  void Run() override {
    board_.Update([&] { ++board_.started; });
    if (!scheduler_.ClaimOrPark(record_, shared_from_this())) {
      board_.Update([&] { ++board_.parked; });
      return;
    }
    scheduler_.Release(record_);
    board_.Update([&] { ++board_.finished; });
  }
  void Stop() noexcept override {}

 private:
  LogonScheduler& scheduler_;
  TQRVConnection& record_;
  Board& board_;
};

TEST(LogonSchedulerTest, AJobParkedOnABusyRecordRunsAgainWhenItIsReleased) {
  Board board;
  LogonScheduler scheduler(2);
  const auto record = TQRVConnection::Create(nullptr);
  ASSERT_TRUE(scheduler.Claim(*record));
  EXPECT_TRUE(record->FLoggin);
  EXPECT_FALSE(scheduler.Claim(*record));  // one logon per record

  for (int i = 0; i < 3; ++i)
    scheduler.Submit(std::make_shared<ClaimingJob>(scheduler, *record, board));
  ASSERT_TRUE(board.WaitFor([&] { return board.parked == 3; }));
  EXPECT_EQ(board.finished, 0);

  scheduler.Release(*record);
  ASSERT_TRUE(board.WaitFor([&] { return board.finished == 3; }));
  EXPECT_FALSE(record->FLoggin);
  // Each ran again after the release (one may park once more behind another).
  EXPECT_GE(board.started, 6);
}

TEST(LogonSchedulerTest, StopEndsRunningJobsAndDropsTheRest) {
  Board board;
  LogonScheduler scheduler(2);
  for (int i = 0; i < 5; ++i)
    scheduler.Submit(std::make_shared<GatedJob>(board));
  ASSERT_TRUE(board.WaitFor([&] { return board.running == 2; }));
  scheduler.Stop();  // returns only when the threads have ended
  EXPECT_EQ(board.stops, 2);
  EXPECT_EQ(board.finished, 2);
  EXPECT_EQ(board.started, 2);
  scheduler.Submit(std::make_shared<GatedJob>(board));  // ignored after Stop
  EXPECT_EQ(scheduler.ThreadCount(), 0u);
}

}  // namespace
}  // namespace qrv
