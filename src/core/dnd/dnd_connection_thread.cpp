// The drag-and-drop channel's worker: open the session, then answer the server round by round.
#include "core/dnd/dnd_connection_thread.h"

#include "core/base/log.h"

namespace qrv {

TDnDViewerConnectionThread::TDnDViewerConnectionThread(std::shared_ptr<TQRVConnection> connection,
                                                       const RouteEnvironment& route,
                                                       IMainThread& mainThread)
    : FQRVConnection(std::move(connection)), route_(route), mainThread_(mainThread) {}

TDnDViewerConnectionThread::~TDnDViewerConnectionThread() {
  *alive_ = false;
  Stop();
  Join();
  stream_.Close();
}

void TDnDViewerConnectionThread::Start() {
  thread_ = std::thread([this] { Execute(); });
}

void TDnDViewerConnectionThread::SendDndMessage(TDnDMessage message) {
  std::scoped_lock lock(FLocker);
  FMessageList.push_back(std::move(message));
}

void TDnDViewerConnectionThread::Stop() noexcept {
  stopped_.store(true, std::memory_order_release);
  // The flag is set before the stream stops, so a worker woken from a blocked read sees it and
  // does not log the error.
  stream_.Stop();
}

void TDnDViewerConnectionThread::Join() {
  if (thread_.joinable()) thread_.join();
}

bool TDnDViewerConnectionThread::PopMessage(TDnDMessage& message) {
  std::scoped_lock lock(FLocker);
  if (FMessageList.empty()) return false;
  message = std::move(FMessageList.front());
  FMessageList.pop_front();
  return true;
}

void TDnDViewerConnectionThread::Execute() {
  try {
    const FeatureSession opened =
        StartFeatureSession(*FQRVConnection, stream_, route_, SessionCode::kDragAndDrop);
    while (!stopped_.load(std::memory_order_acquire)) {
      // Each round reads the server's turn first. nullopt means the server sent nothing this
      // round.
      if (std::optional<TDnDMessage> received = ReceiveDnDTurn(stream_, opened.key)) {
        // The lambda captures this, but calls the handler only while alive_ still holds true.
        mainThread_.Post([this, alive = alive_, message = std::move(*received)] {
          if (*alive && onMessage_) onMessage_(message);
        });
      }
      TDnDMessage outgoing;
      const bool have = PopMessage(outgoing);
      // Each round the worker then replies with at most one queued message, or an empty turn.
      // Messages queued faster than rounds go out one per round.
      if (!SendDnDTurn(stream_, opened.key, have ? &outgoing : nullptr)) {
        Log(LogLevel::kInfo, "drag and drop: the session key cannot encrypt");
        break;
      }
    }
  } catch (const std::exception& error) {
    // A channel that cannot be opened, read or decrypted simply ends, without a message.
    if (!stopped_.load(std::memory_order_acquire)) {
      Log(LogLevel::kInfo, std::string("drag and drop channel ended: ") + error.what());
    }
  }
  stream_.Stop();  // disconnect; the descriptor is closed by the owner after the join
  finished_.store(true, std::memory_order_release);
  // The end is posted on every exit path, whether by error, by Stop or by an encryption failure.
  mainThread_.Post([this, alive = alive_] {
    if (*alive && onTerminate_) onTerminate_();
  });
}

}  // namespace qrv
