// The connections a listener has accepted, each served on a thread of its own. Finished ones
// are reaped when the next one starts, so a long-running listener does not gather threads;
// stopping ends every connection at once and waits for its thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/platform/tcp_socket.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

class ServedConnections {
 public:
  // Every connection holds a thread and a descriptor: a listener that anybody can reach
  // must not let them grow without bound.
  static constexpr std::size_t kDefaultLimit = 256;

  enum class Started {
    kYes,
    kStopped,  // after StopAll, before Reopen
    kAtLimit,  // `limit` connections are being served
  };

  explicit ServedConnections(std::size_t limit = kDefaultLimit) : limit_(limit) {}
  ~ServedConnections();
  ServedConnections(const ServedConnections&) = delete;
  ServedConnections& operator=(const ServedConnections&) = delete;

  // Runs serve on the stream on a new thread; when it returns the stream is stopped, so the
  // peer sees the end at once (it is closed when reaped). When the connection is not
  // started (stopped, or at the limit) the stream is closed at once.
  Started Start(std::unique_ptr<TcpStream> stream, std::function<void(TcpStream&)> serve);

  // Stops every stream, waits for every thread and closes the streams.
  void StopAll();
  // Takes connections again after StopAll.
  void Reopen();

 private:
  struct Connection {
    std::unique_ptr<TcpStream> stream;
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  void ReapFinished();  // mutex_ held

  const std::size_t limit_;
  std::mutex mutex_;
  std::list<Connection> connections_;
  bool stopped_ = false;  // guarded by mutex_
};

// The accept loop of a listener: accepts connections until the listener is aborted (or
// `stopping` is set) and serves each through `connections`. A connection beyond the limit is
// closed at once; both it and a failed accept (descriptors used up, …) are told to `log`, and
// a failed accept is followed by a short pause, so a listener that cannot accept does not
// spin on a connection that stays pending.
void ServeAccepted(platform::TcpListener& listener, ServedConnections& connections,
                   const std::atomic<bool>& stopping, const std::function<void(TcpStream&)>& serve,
                   const std::function<void(const std::string&)>& log);

}  // namespace qrv
