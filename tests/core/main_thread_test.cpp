// The CLI's queued main thread: order, Send from workers, and shut-down releasing waiters.
#include "core/wire/main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qrv {
namespace {

using namespace std::chrono_literals;

TEST(QueuedMainThreadTest, RunsPostedFunctionsInOrderOnlyWhenDrained) {
  QueuedMainThread main;
  std::vector<int> order;
  main.Post([&] { order.push_back(1); });
  main.Post([&] {
    order.push_back(2);
    main.Post([&] { order.push_back(3); });  // queued from inside: runs in the same drain
  });
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(main.Drain(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(QueuedMainThreadTest, SendRunsOnTheMainThreadAndWaits) {
  QueuedMainThread main;
  const auto mainId = std::this_thread::get_id();
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      bool ranOnMain = false;
      main.Send([&] { ranOnMain = std::this_thread::get_id() == mainId; });
      EXPECT_TRUE(ranOnMain);  // Send returned only after the function ran
      ++finished;
      main.Wake();
    });
  }
  EXPECT_TRUE(main.RunUntil([&] { return finished == 4; }, 30s));
  for (auto& worker : workers)
    worker.join();

  bool ranInline = false;  // on the main thread itself Send runs at once
  main.Send([&] { ranInline = true; });
  EXPECT_TRUE(ranInline);
}

TEST(QueuedMainThreadTest, ShutDownReleasesWaitingSendersWithoutRunning) {
  QueuedMainThread main;
  std::atomic<bool> ran{false};
  std::thread worker([&] { main.Send([&] { ran = true; }); });
  // Whether the worker queued its function before or after the shut-down, it must return.
  main.ShutDown();
  worker.join();
  EXPECT_EQ(main.Drain(), 0u);
  EXPECT_FALSE(ran);
  main.Post([&] { ran = true; });
  EXPECT_EQ(main.Drain(), 0u);
}

TEST(QueuedMainThreadTest, RunUntilGivesUpAfterTheTimeout) {
  QueuedMainThread main;
  EXPECT_FALSE(main.RunUntil([] { return false; }, 10ms));
}

}  // namespace
}  // namespace qrv
