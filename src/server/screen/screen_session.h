// One screen session of the server peer: the scene, its encoder and the pacing, shared by the
// thread that reads the console's messages and the one that sends frames.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "core/wire/session_key.h"
#include "server/screen/screen_encoder.h"
#include "server/screen/screen_sessions.h"
#include "server/screen/shared_desktop.h"
#include "server/session_context.h"

namespace qrv::server {

// The pause between two frames: CPU level 3 follows the frame rate (1 to 25 per second),
// 2 (high) sends as fast as the connection takes them, 1 ten and 0 four frames a second.
std::chrono::milliseconds FrameInterval(std::int32_t cpuUsage, std::int32_t fps) noexcept;

// A digest of a picture's colours, to tell whether a console shows what the server sent.
std::uint64_t PictureDigest(const Bitmap& picture) noexcept;

class ScreenSession {
 public:
  // With `digests`, every frame records the digest of the picture the console then shows
  // (a pass over the whole picture: for tests, not for measurements).
  ScreenSession(SessionContext& context, SessionKeyHandle key, ScreenSessionRecord& record,
                SharedDesktop& shared, bool digests);

  // Called (on the reading thread, under the desktop's lock) for every release of the left
  // button the console sends.
  void SetOnLeftRelease(std::function<void()> handler) { onLeftRelease_ = std::move(handler); }

  void ServeCurrent();
  void ServeLegacy();

 private:
  // Applies the settings the console asked for.
  void Configure(int bits, std::int32_t cpuUsage, std::int32_t fps, std::uint32_t flags,
                 std::int32_t cacheMode);
  // The next frame's block, encrypted.
  ByteBuffer NextFrame();
  // Decrypts and applies one event block; false when it does not unpack.
  bool ApplyEvents(ByteBuffer& packed);
  void ApplyEvent(const TQRVEvent& event);
  void SendFrames(std::stop_token stop);
  void ReadUntilClosed();

  bool digests_;
  std::function<void()> onLeftRelease_;
  SessionContext& context_;
  SessionKeyHandle key_;
  ScreenSessionRecord& record_;
  std::mutex& mutex_;  // the shared desktop's: guards everything below
  std::condition_variable_any wake_;
  SyntheticDesktop& desktop_;
  std::unique_ptr<ScreenEncoder> encoder_;
  std::chrono::milliseconds interval_{40};
  std::int32_t cpuUsage_ = 3;
  std::int32_t fps_ = 25;
  bool paused_ = false;
  std::mutex writeMutex_;  // one message at a time on the socket
};

}  // namespace qrv::server
