// TDnDViewerConnectionThread: the drag-and-drop channel of one remote screen window on a
// worker thread. The server sets the pace; each round the thread hands a received message to
// the main thread and answers with the first queued message, or with nothing.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/addressbook/connection.h"
#include "core/dnd/dnd_messages.h"
#include "core/session/server_route.h"
#include "core/wire/main_thread.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

// Threads: the owner (the main thread) creates, configures and starts the thread, queues
// messages from any thread, and may Stop it at any time. Messages and the end are delivered
// on the main thread; neither arrives once the object is destroyed. Nothing frees itself.
class TDnDViewerConnectionThread {
 public:
  using MessageHandler = std::function<void(const TDnDMessage& message)>;  // OnMessage
  using TerminateHandler = std::function<void()>;

  TDnDViewerConnectionThread(std::shared_ptr<TQRVConnection> connection,
                             const RouteEnvironment& route, IMainThread& mainThread);
  ~TDnDViewerConnectionThread();

  TDnDViewerConnectionThread(const TDnDViewerConnectionThread&) = delete;
  TDnDViewerConnectionThread& operator=(const TDnDViewerConnectionThread&) = delete;

  void SetOnMessage(MessageHandler handler) { onMessage_ = std::move(handler); }
  void SetOnTerminate(TerminateHandler handler) { onTerminate_ = std::move(handler); }
  void Start();
  // Appends to the outgoing queue (FMessageList, under FLocker); sent one per round.
  void SendDndMessage(TDnDMessage message);
  // Ends the session at once, waking a blocked read; the end is still delivered.
  void Stop() noexcept;
  void Join();
  bool Finished() const noexcept { return finished_.load(std::memory_order_acquire); }

 private:
  void Execute();
  bool PopMessage(TDnDMessage& message);

  std::shared_ptr<TQRVConnection> FQRVConnection;
  const RouteEnvironment& route_;
  IMainThread& mainThread_;
  MessageHandler onMessage_;
  TerminateHandler onTerminate_;
  std::mutex FLocker;
  std::deque<TDnDMessage> FMessageList;  // guarded by FLocker
  std::atomic<bool> stopped_{false};
  std::atomic<bool> finished_{false};
  // Cleared by the destructor on the main thread, so deliveries still queued there are
  // dropped instead of reaching a destroyed owner.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  TcpStream stream_;
  std::thread thread_;
};

}  // namespace qrv
