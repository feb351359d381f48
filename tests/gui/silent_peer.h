// A loopback peer that accepts every connection and never says anything: a server that takes
// requests and leaves them unanswered.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/error.h"
#include "core/platform/tcp_socket.h"

namespace qrv::test {

class SilentPeer {
 public:
  SilentPeer() {
    listener_.Listen("127.0.0.1", 0);
    thread_ = std::thread([this] {
      while (!stopping_) {
        try {
          platform::TcpSocket socket = listener_.Accept(std::chrono::seconds(60));
          std::scoped_lock lock(mutex_);
          held_.push_back(std::move(socket));  // kept open, never read or written
        } catch (const Error&) {
          return;  // aborted
        }
      }
    });
  }
  ~SilentPeer() {
    stopping_ = true;
    listener_.Abort();
    thread_.join();
  }

  int Port() const { return listener_.Port(); }
  std::size_t Accepted() {
    std::scoped_lock lock(mutex_);
    return held_.size();
  }

 private:
  platform::TcpListener listener_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<platform::TcpSocket> held_;
  std::thread thread_;
};

}  // namespace qrv::test
