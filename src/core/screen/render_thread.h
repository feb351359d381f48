// TRenderThread: one remote-screen session. It opens the session, negotiates the picture
// parameters, and runs the exchange in the generation the server's version calls for: from
// version 4100 a full-duplex exchange on TRenderInputThread and TRenderOutputThread, before
// that the legacy half-duplex exchange on this thread, led by the server's polls.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/screen/render.h"
#include "core/screen/render_io_threads.h"
#include "core/screen/render_params.h"
#include "core/screen/screen_limits.h"
#include "core/session/server_route.h"
#include "core/wire/main_thread.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

struct RenderThreadEnvironment {
  RouteEnvironment route;
  IMainThread& mainThread;
  ScreenLimits limits{};
  // How long the sender waits without an event block before a keep-alive.
  std::chrono::milliseconds keepAlive{1000};
  // How long a closing legacy session may take to finish the cycle in hand before its
  // socket is shut down (the server leads that exchange; a silent one would hold it).
  std::chrono::milliseconds legacyCloseGrace{1000};
  // How long a closing session of the current generation may take to end (its sender may
  // be in a write the server does not take) before its socket is shut down.
  std::chrono::milliseconds closeGrace{5100};
};

// The server's first answer to the session code.
inline constexpr std::int32_t kRenderAnswerBusy = 1;
inline constexpr std::int32_t kRenderAnswerNotAuthorised = 2;

// Threads: the owner (the window's thread, the one IMainThread runs on) creates the object,
// sets the handlers, calls Start, SetPaused and Terminate, and destroys it; the destructor
// terminates and joins, and is prompt whatever the server does. Handlers run on the main
// thread through IMainThread, except FOnBlockApplied.
class TRenderThread {
 public:
  // The render's connection is the session's; `render` outlives this object.
  TRenderThread(TRender& render, RenderThreadEnvironment environment);
  ~TRenderThread();

  TRenderThread(const TRenderThread&) = delete;
  TRenderThread& operator=(const TRenderThread&) = delete;

  // Copies the connection's settings (colour depth, CPU, frame rate, flags, cache mode,
  // cursor modes, control mode) and starts the session. Main thread, once.
  void Start();
  // Pauses or resumes the picture. Any thread.
  void SetPaused(bool paused);
  bool Paused() const noexcept { return FPaused.load(); }
  // Ends the session: the end-of-session code goes out and the socket is shut down, so a
  // blocked read returns at once. Any thread; returns at once.
  void Terminate();
  // Waits until the session has ended. After Terminate, at most the grace of the environment
  // (closeGrace, legacyCloseGrace): then the socket is shut down, errors are hidden
  // (FHideErrors) and the thread ends at once.
  void Join();
  // The session's work has ended, however it ended.
  bool Closed() const noexcept { return FClosed.load(); }
  // The error the session ended with (0 none), once Closed.
  int ErrorCode() const noexcept { return FErrorCode.load(); }
  // Which generation the session speaks; valid once the session has opened.
  bool LegacyGeneration() const noexcept { return legacy_.load(); }

  std::uint64_t BlocksApplied() const noexcept { return blocks_.load(); }
  std::uint64_t BytesReceived() const noexcept { return bytes_.load(); }
  std::uint64_t EventBlocksSent() const noexcept { return eventBlocks_.load(); }

  // No error is reported to the window while set.
  std::atomic<bool> FHideErrors{false};
  // Main thread, once the negotiation has succeeded.
  std::function<void()> FOnConnect;
  // Main thread, once the session has ended (after any error report).
  std::function<void()> FOnClosed;
  // The decoding thread, after each applied update block.
  std::function<void()> FOnBlockApplied;

 private:
  void Execute(std::stop_token stop);
  // Opening common to both generations: route, session code, connection ID, the server's
  // first answer. Returns the error to end with (0 to go on).
  int Open(std::int32_t& answer);
  int NegotiateCurrent();
  int NegotiateLegacy();
  void RunCurrent(std::stop_token stop);
  void RunLegacy(std::stop_token stop);
  // A new server size: checked, the surface resized, the window told.
  bool ApplyServerSize(std::int32_t width, std::int32_t height);
  // Sets the connection's flags on the main thread and tells the window.
  void SetServerFlags(std::uint32_t flags);
  void AfterBlock(const BlockReport& report);
  // The record's cursor modes and full control as they are now, for the next block: the
  // window changes them during the session.
  void FollowRecord(UpdateContext& context) const;
  // Reports the error once, on the main thread, unless FHideErrors.
  void SendErrorToForm(int code);
  // Runs f on the main thread if this object still exists then.
  void PostToWindow(std::function<void()> f);
  void Wake();

  TRender& FRender;
  std::shared_ptr<TQRVConnection> FConnection;
  RenderThreadEnvironment environment_;
  RenderSettings settings_;         // copied by Start (the cursor modes and full control are
                                    // read again for every block: FollowRecord)
  std::uint32_t sessionFlags_ = 0;  // the flags as this session last set them
  SessionKeyHandle FSecretKey;
  int FiServW = 0;
  int FiServH = 0;
  std::atomic<bool> FPaused{false};
  std::atomic<bool> FClosed{false};
  std::atomic<int> FErrorCode{0};
  bool errorReported_ = false;
  std::atomic<bool> legacy_{false};
  std::atomic<bool> exchanging_{false};  // the opening and negotiation are over
  std::atomic<std::uint64_t> blocks_{0};
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::uint64_t> eventBlocks_{0};
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

  std::mutex stateMutex_;
  std::condition_variable_any stateChanged_;
  bool childEnded_ = false;  // guarded by stateMutex_

  TcpStream FidClient;
  std::jthread thread_;
};

}  // namespace qrv
