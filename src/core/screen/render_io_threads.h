// The two threads of a current-generation screen session, which share one socket through a
// TIOSynchronizer: TRenderInputThread reads update blocks and applies them to the surface,
// TRenderOutputThread sends the surface's input events, keep-alives and pause changes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "core/screen/render.h"
#include "core/screen/render_params.h"
#include "core/screen/update_decoder.h"
#include "core/wire/session_key.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

// The socket's two directions: the input thread holds FReadLock while it reads one message,
// every writer holds FWriteLock while it writes one, so messages never interleave.
struct TIOSynchronizer {
  std::mutex FReadLock;
  std::mutex FWriteLock;
};

// Session messages of the current generation (integers, network byte order).
enum RenderMessage : std::int32_t {
  kRenderMsgUpdate = 2,     // server: an encrypted update block follows
  kRenderMsgKeepAlive = 3,  // viewer: nothing follows
  kRenderMsgEvents = 4,     // viewer: a packed event block follows
  kRenderMsgEnd = 5,        // viewer: end of session
  kRenderMsgPause = 6,      // viewer: integer 1 paused, 0 resumed
};

// The largest event block a server accepts and a console sends at once.
inline constexpr std::size_t kMaxEventBlock = 1 << 20;

// What a decoding thread reports after each block; called on that thread.
struct BlockReport {
  std::size_t bytes = 0;  // the encrypted block's size
  BlockOutcome outcome;
};
using BlockHandler = std::function<void(const BlockReport& report)>;

class TRenderInputThread {
 public:
  // The decoder draws into the session's surface.
  TRenderInputThread(TcpStream& socket, TIOSynchronizer& synchronizer, SessionKeyHandle key,
                     UpdateDecoder& decoder, UpdateContext context, std::size_t maxBlock);
  ~TRenderInputThread();

  // Before each block the thread lets `follow` bring the context up to date. Before Start.
  void FollowRecord(std::function<void(UpdateContext& context)> follow) {
    follow_ = std::move(follow);
  }
  // `onBlock` runs after every applied block; `onEnd` when the thread ends. Before Start.
  void Start(BlockHandler onBlock, std::function<void()> onEnd);
  // Asks the thread to end; it notices between messages (the owner shuts the socket down to
  // wake a blocked read).
  void Terminate() { thread_.request_stop(); }
  void Join();
  bool Ended() const noexcept { return ended_.load(); }
  // 4 unless the thread ended because it was told to (then 0). Read after Join.
  int ErrorCode() const noexcept { return FErrorCode; }

 private:
  void Execute(std::stop_token stop);

  TcpStream& FSocket;
  TIOSynchronizer& FSynchronizer;
  SessionKeyHandle FSessionKey;
  UpdateDecoder& decoder_;
  UpdateContext context_;
  std::function<void(UpdateContext& context)> follow_;
  std::size_t maxBlock_;
  BlockHandler onBlock_;
  std::function<void()> onEnd_;
  int FErrorCode = 4;
  std::atomic<bool> ended_{false};
  std::jthread thread_;
};

class TRenderOutputThread {
 public:
  TRenderOutputThread(TcpStream& socket, TIOSynchronizer& synchronizer, SessionKeyHandle key,
                      TRender& render, const std::atomic<bool>& paused,
                      std::chrono::milliseconds keepAlive,
                      std::atomic<std::uint64_t>& eventBlocksSent);
  ~TRenderOutputThread();

  void Start(std::function<void()> onEnd);
  void Terminate();
  void Join();
  bool Ended() const noexcept { return ended_.load(); }

 private:
  void Execute(std::stop_token stop);
  // Sends the pending events as one block; false when there were none.
  bool SendPendingEvents(ByteBuffer& packed);

  TcpStream& FSocket;
  TIOSynchronizer& FSynchronizer;
  SessionKeyHandle FSessionKey;
  TRender& FRender;
  const std::atomic<bool>& FPaused;
  std::chrono::milliseconds keepAlive_;
  std::function<void()> onEnd_;
  std::atomic<bool> ended_{false};
  std::atomic<std::uint64_t>& eventBlocks_;
  std::jthread thread_;
};

}  // namespace qrv
