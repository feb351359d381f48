// A loopback relay between the console and a server peer whose server-to-console direction
// can be held after a given number of bytes: a transfer then stops mid-file for as long as a
// test needs (a window that shows it, a cancel that must wait for the next chunk) and goes
// on when the test lets it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/base/error.h"
#include "core/platform/tcp_socket.h"

namespace qrv::test {

class GatedRelay {
 public:
  explicit GatedRelay(std::uint16_t serverPort) : serverPort_(serverPort) {
    listener_.Listen("127.0.0.1", 0);
    acceptor_ = std::thread([this] { Accept(); });
  }

  ~GatedRelay() {
    {
      std::scoped_lock lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    listener_.Abort();
    acceptor_.join();
    for (auto& link : links_) {
      link->console.Abort();
      link->server.Abort();
    }
    for (auto& link : links_) {
      link->up.join();
      link->down.join();
    }
  }

  GatedRelay(const GatedRelay&) = delete;
  GatedRelay& operator=(const GatedRelay&) = delete;

  std::uint16_t Port() const { return listener_.Port(); }

  // From now on the server's bytes pass until `bytes` more have passed, then wait; nullopt
  // lets everything through.
  void Limit(std::optional<std::int64_t> bytes) {
    {
      std::scoped_lock lock(mutex_);
      allowance_ = bytes;
    }
    changed_.notify_all();
  }
  void Open() { Limit(std::nullopt); }

  // A connection's server-to-console direction waits at its limit.
  bool Holding() const { return holding_.load(); }

 private:
  struct Link {
    platform::TcpSocket console;
    platform::TcpSocket server;
    std::thread up;
    std::thread down;
  };

  void Accept() {
    for (;;) {
      platform::TcpSocket console;
      try {
        console = listener_.Accept(kNoTimeout);
      } catch (const Error&) {
        return;  // aborted
      }
      auto link = std::make_unique<Link>();
      link->console = std::move(console);
      try {
        link->server.Connect("127.0.0.1", serverPort_, std::chrono::seconds(10));
      } catch (const Error&) {
        continue;  // the console's connection closes with `link`
      }
      Link& held = *link;
      held.up = std::thread([&held] { Pump(held.console, held.server, nullptr); });
      held.down = std::thread([this, &held] { Pump(held.server, held.console, this); });
      std::scoped_lock lock(mutex_);
      links_.push_back(std::move(link));
    }
  }

  // Waits until `wanted` bytes may pass (fewer when the allowance is smaller); 0 when the
  // relay stops.
  std::size_t Allow(std::size_t wanted) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stopping_) return 0;
      if (!allowance_) return wanted;
      if (*allowance_ > 0) {
        const auto granted = static_cast<std::size_t>(
            std::min<std::int64_t>(*allowance_, static_cast<std::int64_t>(wanted)));
        *allowance_ -= static_cast<std::int64_t>(granted);
        return granted;
      }
      holding_ = true;
      changed_.wait(lock);
      holding_ = false;
    }
  }

  static void Pump(platform::TcpSocket& from, platform::TcpSocket& to, GatedRelay* gate) {
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kChunk]);
    try {
      for (;;) {
        const std::size_t want = gate != nullptr ? gate->Allow(kChunk) : kChunk;
        if (want == 0) break;
        const std::size_t got = from.Receive(buffer.get(), want, kNoTimeout);
        if (got == 0) break;
        if (gate != nullptr && got < want) gate->GiveBack(want - got);
        to.SendAll(buffer.get(), got, kNoTimeout);
      }
    } catch (const Error&) {
      // Either side went: the other one goes too.
    }
    from.Abort();
    to.Abort();
  }

  void GiveBack(std::size_t unused) {
    std::scoped_lock lock(mutex_);
    if (allowance_) *allowance_ += static_cast<std::int64_t>(unused);
  }

  static constexpr std::size_t kChunk = 16 * 1024;

  const std::uint16_t serverPort_;
  platform::TcpListener listener_;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::optional<std::int64_t> allowance_;
  std::atomic<bool> holding_{false};
  std::list<std::unique_ptr<Link>> links_;
};

}  // namespace qrv::test
