// What the server peer's screen sessions saw, for the log and for tests: the negotiation,
// every message of the console in order, its events, and the scene's state as input left it.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/screen/render_event.h"
#include "core/screen/render_params.h"
#include "server/screen/synthetic_desktop.h"

namespace qrv::server {

struct ScreenSessionState {
  bool legacy = false;
  std::int32_t answer = 0;  // the answer to the session code
  bool negotiated = false;
  RenderParamsBytes sentParams{};      // current generation: the server's 24 bytes
  RenderParamsBytes receivedParams{};  // and the console's answer
  std::array<std::int32_t, 6> legacyIntegers{};
  std::vector<std::int32_t> cursorRequests;  // legacy: the first integer of each cycle
  // The console's messages in order: 3 keep-alive, 4 events, 5 end, 6 pause (current
  // generation); the legacy generation records 4 for each event block and 5 for its 0.
  std::vector<std::int32_t> messages;
  std::vector<std::int32_t> pauseValues;  // 1 paused, 0 resumed, in order
  std::vector<std::vector<TQRVEvent>> eventBlocks;
  std::uint64_t framesSent = 0;
  // The digest (PictureDigest) of the picture the console shows once it has applied every
  // frame sent; recorded only for watched sessions.
  std::uint64_t pictureDigest = 0;
  int depth = 0;  // the colour depth being served
  bool endReceived = false;
  bool closed = false;  // the session is over
  std::string text;     // typed into the scene's text window
  std::int32_t focus = 0;
  std::optional<ScenePoint> lastClick;
};

// One session's record, shared by the session's threads and whoever watches it.
class ScreenSessionRecord {
 public:
  void Update(const std::function<void(ScreenSessionState&)>& change);
  ScreenSessionState Snapshot() const;
  // Waits until `done` holds for the state or the timeout passes; returns done's last answer.
  bool WaitUntil(const std::function<bool(const ScreenSessionState&)>& done,
                 std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  ScreenSessionState state_;
};

// Every screen session a handler served, in order.
class ScreenSessions {
 public:
  std::shared_ptr<ScreenSessionRecord> Begin();
  // The n-th session (0 first), waiting for it to begin; null after the timeout.
  std::shared_ptr<ScreenSessionRecord> WaitFor(std::size_t n, std::chrono::milliseconds timeout);
  std::size_t Count() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable begun_;
  std::vector<std::shared_ptr<ScreenSessionRecord>> sessions_;
};

}  // namespace qrv::server
