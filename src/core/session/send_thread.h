// TSendThread: one command-channel request on a short session of its own (session code 2):
// sends the packed request, waits through the server's zeros and takes the packed reply.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/base/error.h"
#include "core/session/server_route.h"
#include "core/wire/byte_buffer.h"
#include "core/wire/byte_stream.h"
#include "core/wire/main_thread.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

// Threads: the owner (TCommandProcessor, on the main thread) creates and starts the thread
// and may call Stop at any time; the worker writes the results, which are read after it has
// ended (in the termination handler, which the worker posts to the main thread as its last
// act). Nothing frees itself: the owner joins and frees the object.
class TSendThread {
 public:
  using TerminateHandler = std::function<void(TSendThread&)>;

  // Copies the request and takes the record's session snapshot (key, FConnectionID, PeerHost,
  // PeerIP and the route's settings); APort is the record's port. The route environment must
  // outlive the thread.
  TSendThread(ConnectionPtr AConnection, std::vector<std::uint8_t> AData, int APort,
              const RouteEnvironment& route);
  ~TSendThread();  // stops and joins

  TSendThread(const TSendThread&) = delete;
  TSendThread& operator=(const TSendThread&) = delete;

  // Runs the session on a thread of its own; the handler runs on the main thread after.
  void Start(IMainThread& mainThread, TerminateHandler onTerminate);
  // The thread body: opens the route and converses. Never throws; failures set bError.
  void Run() noexcept;
  // Steps 3 to 6 on an open stream: the session code and FConnectionID line, the packed
  // request, the zeros, the reply. Throws Error when the stream or the key fails; tests call
  // it on an in-memory stream.
  void Converse(IByteStream& stream);

  // Any thread: wakes a blocked connect, read or pause; the exchange then fails.
  void Stop() noexcept;
  void Join();
  bool Finished() const noexcept { return finished_.load(std::memory_order_acquire); }

  // The pause after each waiting zero of the server.
  static constexpr std::chrono::milliseconds kZeroPause{100};

  // --- Copied at creation.
  const int FPort;
  const SessionKeyHandle FSessionKey;  // FSecretKey at creation (empty = not logged on)
  const std::string FHost;             // PeerHost
  const std::string FConnectionID;
  const std::vector<std::uint8_t> FSendingData;  // the plain request
  const ConnectionPtr FConnection;
  // --- Results, read after the thread has ended.
  ByteBuffer ReceivedData;  // the unpacked reply
  bool bDataExists = false;
  bool bError = true;  // cleared when the exchange completes
  std::string PeerIP;
  std::optional<ErrorKind> FErrorKind;  // why bError is set, when an Error said so
  std::string FErrorText;               // why bError is set, for logs

 private:
  TSendThread(SessionSnapshot snapshot, ConnectionPtr AConnection, std::vector<std::uint8_t> AData,
              int APort, const RouteEnvironment& route);
  // Waits kZeroPause, or less when stopped.
  void Pause();

  const SessionSnapshot snapshot_;  // the record at creation; the route is opened from it
  const RouteEnvironment& route_;
  TcpStream stream_;
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> finished_{false};
  // Cleared by the destructor (on the main thread), so a termination handler still queued
  // there finds the thread gone instead of touching freed memory.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::thread thread_;
};

}  // namespace qrv
