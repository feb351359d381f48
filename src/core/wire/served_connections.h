// The connections a listener has accepted, each served on a thread of its own. Finished ones
// are reaped when the next one starts, so a long-running listener does not gather threads;
// stopping ends every connection at once and waits for its thread.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "core/wire/tcp_stream.h"

namespace qrv {

class ServedConnections {
 public:
  ServedConnections() = default;
  ~ServedConnections();
  ServedConnections(const ServedConnections&) = delete;
  ServedConnections& operator=(const ServedConnections&) = delete;

  // Runs serve on the stream on a new thread; when it returns the stream is stopped, so the
  // peer sees the end at once (it is closed when reaped). Once StopAll has run, and until
  // Reopen, the stream is closed instead and false returned.
  bool Start(std::unique_ptr<TcpStream> stream, std::function<void(TcpStream&)> serve);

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

  std::mutex mutex_;
  std::list<Connection> connections_;
  bool stopped_ = false;  // guarded by mutex_
};

}  // namespace qrv
