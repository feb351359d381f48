// The timer thread of the command-line client's drag-and-drop helper: timers run on the main
// thread in the order they fall due, a cancelled one never runs, and nothing runs once the
// timers are gone.
#include "core/dnd/dnd_timer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace qrv {
namespace {

using std::chrono::milliseconds;

TEST(ThreadDnDTimersTest, RunOnTheMainThreadInOrderUnlessCancelled) {
  QueuedMainThread mainThread;
  std::string ran;
  const std::thread::id main = std::this_thread::get_id();
  bool onMain = true;
  {
    ThreadDnDTimers timers(mainThread);
    const auto mark = [&](char c) {
      return [&, c] {
        ran += c;
        onMain = onMain && std::this_thread::get_id() == main;
      };
    };
    timers.After(milliseconds(60), mark('c'));
    const auto cancelled = timers.After(milliseconds(20), mark('x'));
    timers.After(milliseconds(1), mark('a'));
    timers.After(milliseconds(30), mark('b'));
    timers.Cancel(cancelled);
    timers.Cancel(12345);  // unknown: ignored
    EXPECT_TRUE(mainThread.RunUntil([&] { return ran.size() == 3; }, std::chrono::seconds(10)));
    // A timer that falls due but is cancelled before the main thread runs it does not run.
    const auto late = timers.After(milliseconds(1), mark('y'));
    std::this_thread::sleep_for(milliseconds(50));
    timers.Cancel(late);
    mainThread.Drain();
    // One still pending when the timers go.
    timers.After(milliseconds(1), mark('z'));
    std::this_thread::sleep_for(milliseconds(50));
  }
  mainThread.Drain();
  EXPECT_EQ(ran, "abc");
  EXPECT_TRUE(onMain);
}

// The thread waits for the earliest timer's deadline; cancelling that timer while it waits
// and starting another wakes it with the cancelled one gone (the sanitizer trees see a wait
// that still reads the erased deadline).
TEST(ThreadDnDTimersTest, CancellingTheTimerBeingWaitedForWakesNothingStale) {
  QueuedMainThread mainThread;
  std::string ran;
  ThreadDnDTimers timers(mainThread);
  const auto far = timers.After(std::chrono::hours(1), [&] { ran += 'x'; });
  std::this_thread::sleep_for(milliseconds(30));  // the thread now waits for it
  timers.Cancel(far);
  timers.After(milliseconds(1), [&] { ran += 'a'; });
  EXPECT_TRUE(mainThread.RunUntil([&] { return !ran.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(ran, "a");
}

}  // namespace
}  // namespace qrv
