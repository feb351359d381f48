// A host-name resolver whose look-ups wait until the test lets them go, standing in for a
// slow name server. It must outlive its look-ups: tests call ReleaseAndWait before it goes.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/tcp_socket.h"

namespace qrv::test {

class BlockingResolver final : public platform::IHostResolver {
 public:
  ~BlockingResolver() override { ReleaseAndWait(); }

  std::vector<std::string> Resolve(const std::string&) const override {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    ++finished_;
    changed_.notify_all();
    return {"127.0.0.1"};
  }

  // Waits until `count` look-ups have begun.
  void WaitUntilEntered(int count) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= count; });
  }

  // Lets every look-up answer and waits until each one that began has returned.
  void ReleaseAndWait() const {
    std::unique_lock lock(mutex_);
    released_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return finished_ == entered_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable bool released_ = false;
  mutable int entered_ = 0;
  mutable int finished_ = 0;
};

}  // namespace qrv::test
