// TTelnetThread: the console session (session code 9) on a worker thread of its own. It
// exchanges output, the one waiting command line and the account with the server, round
// after round, until the owner stops it or the session breaks.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/addressbook/connection.h"
#include "core/session/server_route.h"
#include "core/tools/telnet_session.h"
#include "core/wire/main_thread.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

struct TelnetThreadEnvironment {
  RouteEnvironment route;
  IMainThread& mainThread;
};

// Threads: the owner (the main thread) creates the thread, sets its handlers, starts it, and
// may change the mode, offer input, take output and Stop at any time. The handlers run on the
// main thread through IMainThread::Post. Nothing frees itself: the destructor stops and joins.
class TTelnetThread {
 public:
  using Handler = std::function<void()>;

  TTelnetThread(std::shared_ptr<TQRVConnection> connection, TelnetThreadEnvironment environment);
  ~TTelnetThread();

  TTelnetThread(const TTelnetThread&) = delete;
  TTelnetThread& operator=(const TTelnetThread&) = delete;

  // Output arrived (or the mode fell back): at most one notification waits on the main thread
  // at a time; the handler takes everything that arrived until then.
  void SetOnOutput(Handler handler) { onOutput_ = std::move(handler); }
  // The session has ended (EndReason() is then final).
  void SetOnTerminate(Handler handler) { onTerminate_ = std::move(handler); }
  void Start();

  std::int32_t Mode() const noexcept { return shared_.Mode(); }
  void SetMode(std::int32_t mode) { shared_.SetMode(mode); }
  std::mutex& Locker() const noexcept { return shared_.FLocker; }
  TelnetShared& Shared() noexcept { return shared_; }
  // The output received so far, taken and emptied (UTF-8).
  std::string TakeOutput();
  bool OfferInput(std::string line) { return shared_.OfferInput(std::move(line)); }
  bool InputPending() const { return shared_.InputPending(); }

  // Ends the session at once: a blocked read or write wakes (the connection is shut down),
  // then the worker ends. Any thread; the server is never waited for.
  void Stop() noexcept;
  void Join();
  bool Finished() const noexcept { return finished_.load(std::memory_order_acquire); }
  // Why the session ended; kRunning until Finished().
  TelnetEnd EndReason() const noexcept { return end_.load(std::memory_order_acquire); }
  // The end's detail (read after Finished()).
  const std::string& EndDetail() const noexcept { return detail_; }
  // The current-user account was refused at least once (read after Finished()).
  bool UserRefused() const noexcept { return userRefused_.load(std::memory_order_acquire); }

 private:
  void Execute();
  void Notify();

  std::shared_ptr<TQRVConnection> connection_;
  TelnetThreadEnvironment environment_;
  Handler onOutput_;
  Handler onTerminate_;
  mutable TelnetShared shared_;
  std::atomic<bool> notifyWaiting_{false};
  std::atomic<bool> finished_{false};
  std::atomic<TelnetEnd> end_{TelnetEnd::kRunning};
  std::atomic<bool> userRefused_{false};
  std::string detail_;
  // Cleared by the destructor, so notifications still queued find the thread gone.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  TcpStream stream_;
  std::thread thread_;
};

}  // namespace qrv
