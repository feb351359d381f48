// The server peer's screen exchange in both generations.
#include "server/screen/screen_session.h"

#include <algorithm>
#include <thread>

#include "core/base/error.h"
#include "core/screen/legacy_screen_messages.h"
#include "core/screen/render_io_threads.h"
#include "core/wire/block_cipher.h"
#include "core/wire/packed_block.h"
#include "core/wire/wire_units.h"

namespace qrv::server {
namespace {

// How long a paused legacy console is kept waiting before the next cycle.
constexpr std::chrono::milliseconds kPausedCycle{100};

}  // namespace

// Hashes pixels row by row, top to bottom and left to right, with FNV-1a over each 32-bit pixel
// taken as one value with its top byte masked off. Two pictures that differ only in that byte
// therefore get the same digest. An empty picture returns the offset basis unchanged.
std::uint64_t PictureDigest(const Bitmap& picture) noexcept {
  std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint32_t* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x) {
      digest = (digest ^ (row[x] & 0x00FFFFFFu)) * 1099511628211ull;
    }
  }
  return digest;
}

// Levels 0 to 2 ignore fps. Every other level, negative ones included, falls to the default, where
// fps is clamped to 1..25. For example, fps 25 gives 40 ms, fps 3 gives 333 ms, and fps 0 or 60
// gives 1000 ms or 40 ms.
std::chrono::milliseconds FrameInterval(std::int32_t cpuUsage, std::int32_t fps) noexcept {
  switch (cpuUsage) {
    case 0:
      return std::chrono::milliseconds(250);
    case 1:
      return std::chrono::milliseconds(100);
    case 2:
      return std::chrono::milliseconds(0);
    default:
      return std::chrono::milliseconds(1000 / std::clamp(fps, 1, 25));
  }
}

// mutex_ and desktop_ are references into `shared`, so the SharedDesktop must outlive this
// session.
ScreenSession::ScreenSession(SessionContext& context, SessionKeyHandle key,
                             ScreenSessionRecord& record, SharedDesktop& shared, bool digests)
    : digests_(digests),
      context_(context),
      key_(std::move(key)),
      record_(record),
      mutex_(shared.mutex),
      desktop_(shared.desktop) {}

void ScreenSession::Configure(int bits, std::int32_t cpuUsage, std::int32_t fps,
                              std::uint32_t flags, std::int32_t cacheMode) {
  // The encoder is built under the shared lock and sized to the desktop as it stands. cacheMode 1
  // turns on economy, matching kEventCacheMode later. The record takes the depth the encoder
  // reports, not `bits` as asked.
  std::scoped_lock lock(mutex_);
  encoder_ = std::make_unique<ScreenEncoder>(desktop_.Width(), desktop_.Height(), bits,
                                             cacheMode == 1, flags);
  cpuUsage_ = cpuUsage;
  fps_ = fps;
  interval_ = FrameInterval(cpuUsage, fps);
  record_.Update([&](ScreenSessionState& s) { s.depth = encoder_->Depth(); });
}

// Every call, from any session, advances the shared scene by one frame and encodes that frame
// under the same lock. This keeps the encoder's shadow and the scene in step. The digest is 0 when
// digests are off. Encryption runs after the lock is released.
ByteBuffer ScreenSession::NextFrame() {
  std::vector<std::uint8_t> block;
  {
    std::scoped_lock lock(mutex_);
    const std::vector<WindowChange> changes = desktop_.Advance();
    block = encoder_->EncodeFrame(desktop_, changes);
    const std::uint64_t digest = digests_ ? PictureDigest(encoder_->Shadow()) : 0;
    record_.Update([&](ScreenSessionState& s) {
      ++s.framesSent;
      s.pictureDigest = digest;
    });
  }
  ByteBuffer buffer(block);
  if (!EncryptBlock(key_, buffer)) throw Error(ErrorKind::kCryptoError, "frame did not encrypt");
  return buffer;
}

// Runs with mutex_ held, since ApplyEvents takes it. Setting events stay here; only the default
// case reaches the desktop. For kEventCpuUsage, dwFlags carries the level and btVk the frame rate.
// The left-release test masks kMouseAbsolute out of kMouseLeftUp, so an absolute flag alone does
// not count as a release. The handler runs before the desktop sees the event.
void ScreenSession::ApplyEvent(const TQRVEvent& event) {
  switch (event.iEventType) {
    case kEventColorDepth:
      encoder_->SetDepth(event.dwFlags);
      record_.Update([&](ScreenSessionState& s) { s.depth = encoder_->Depth(); });
      break;
    case kEventFullPicture:
      encoder_->RequestFullPicture();
      break;
    case kEventCpuUsage:
      cpuUsage_ = event.dwFlags;
      fps_ = static_cast<std::int32_t>(event.btVk);
      interval_ = FrameInterval(cpuUsage_, fps_);
      break;
    case kEventFlags:
      encoder_->SetFlags(static_cast<std::uint32_t>(event.dwFlags));
      break;
    case kEventCacheMode:
      encoder_->SetEconomy(event.dwFlags == 1);
      break;
    default:
      if (onLeftRelease_ && event.iEventType == kEventMouse &&
          (event.dwFlags & (kMouseLeftUp & ~kMouseAbsolute)) != 0) {
        onLeftRelease_();
      }
      desktop_.ApplyEvent(event);
      break;
  }
}

// Only an unpacking failure yields false; the callers turn it into a protocol error. The events
// and the record's text, focus and click are updated under one lock, so the record matches the
// scene right after this block. The notify wakes a sender held by pause; its interval wait ignores
// it.
bool ScreenSession::ApplyEvents(ByteBuffer& packed) {
  ByteBuffer plain;
  try {
    UnpackBlock(key_, packed, plain, kMaxEventBlock);
  } catch (const Error&) {
    return false;
  }
  const std::vector<TQRVEvent> events = ReadEvents(plain.Bytes());
  {
    std::scoped_lock lock(mutex_);
    for (const TQRVEvent& event : events)
      ApplyEvent(event);
    record_.Update([&](ScreenSessionState& s) {
      s.eventBlocks.push_back(events);
      s.text = desktop_.Text();
      s.focus = desktop_.Focus();
      s.lastClick = desktop_.LastClick();
    });
  }
  wake_.notify_all();
  return true;
}

// The loop waits while paused, encodes and sends one frame, then sleeps for interval_, read under
// the lock, so a new rate applies from the next pause. The interval wait's predicate is always
// false, so only the due time or a stop ends it. With interval 0 there is no wait at all. Any
// exception ends the thread quietly.
void ScreenSession::SendFrames(std::stop_token stop) {
  const std::optional<std::uint64_t> cutAfter = context_.options.faults.CutScreenAfter();
  std::uint64_t sent = 0;
  try {
    while (!stop.stop_requested()) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, stop, [&] { return !paused_; });
        if (stop.stop_requested()) break;
      }
      const ByteBuffer frame = NextFrame();
      {
        // writeMutex_ keeps each message code and its block together on the stream.
        std::scoped_lock lock(writeMutex_);
        SendInteger(context_.stream, kRenderMsgUpdate);
        SendBlock(context_.stream, frame);
      }
      // With a cut after 1, the stream stops right after the first frame.
      if (cutAfter && ++sent >= *cutAfter) {
        // The injected fault: the connection goes, and with it the reading side.
        context_.stream.Stop();
        return;
      }
      std::unique_lock lock(mutex_);
      const auto due = std::chrono::steady_clock::now() + interval_;
      wake_.wait_until(lock, stop, due, [] { return false; });
    }
  } catch (const std::exception&) {
    // The console has gone; the reading side ends the session.
  }
}

// Each code is recorded before it is acted on, unknown ones included, which are then thrown as
// protocol errors. A pause value of 1 pauses; any other value resumes.
void ScreenSession::ReadUntilClosed() {
  ByteBuffer packed;
  for (;;) {
    const std::int32_t code = ReceiveInteger(context_.stream);
    record_.Update([&](ScreenSessionState& s) { s.messages.push_back(code); });
    switch (code) {
      case kRenderMsgKeepAlive:
        break;
      case kRenderMsgEvents:
        packed.Clear();
        ReceiveBlock(context_.stream, packed, kMaxEventBlock);
        if (!ApplyEvents(packed)) throw Error(ErrorKind::kProtocolError, "events did not unpack");
        break;
      case kRenderMsgEnd:
        record_.Update([](ScreenSessionState& s) { s.endReceived = true; });
        return;
      case kRenderMsgPause: {
        const std::int32_t value = ReceiveInteger(context_.stream);
        {
          std::scoped_lock lock(mutex_);
          paused_ = value == 1;
        }
        record_.Update([&](ScreenSessionState& s) { s.pauseValues.push_back(value); });
        wake_.notify_all();
        break;
      }
      default:
        throw Error(ErrorKind::kProtocolError, "unknown message " + std::to_string(code));
    }
  }
}

// The server writes its parameters first and reads the console's answer after. Configure runs
// before the sender starts, so encoder_ exists when NextFrame first runs.
void ScreenSession::ServeCurrent() {
  TRenderParams params;
  params.always1 = 0;
  params.serverWidth = desktop_.Width();
  params.serverHeight = desktop_.Height();
  params.overlay = context_.options.screenOverlay ? 1 : 0;
  const RenderParamsBytes sent = WriteRenderParams(params);
  context_.stream.WriteAll(sent);
  RenderParamsBytes received{};
  context_.stream.ReadExact(received);
  const TRenderParams asked = ReadRenderParams(received);
  record_.Update([&](ScreenSessionState& s) {
    s.sentParams = sent;
    s.receivedParams = received;
    s.negotiated = true;
  });
  Configure(asked.colorBits, asked.cpuUsage, asked.fps, asked.flags, asked.cacheMode);
  context_.stream.SetReadTimeout(kNoTimeout);  // the console sends keep-alives, not answers
  // In stall mode the console is read until it ends and no frame is ever sent.
  if (context_.options.screenStall) {
    ReadUntilClosed();
    return;
  }
  std::jthread sender([this](std::stop_token stop) { SendFrames(stop); });
  // Polls every 20 ms until something else stops the stream.
  if (context_.options.faults.DeafScreen()) {
    // Nothing is read until the server stops: the console's writes fill the connection.
    while (!context_.stream.IsStopped())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sender.request_stop();
    return;
  }
  try {
    ReadUntilClosed();
  } catch (...) {
    sender.request_stop();
    context_.stream.Stop();  // a sender blocked in a write returns
    throw;
  }
  sender.request_stop();
  context_.stream.Stop();
}

// The server sends its size, then reads the console's six integers, then offers the overlay.
// asked[0] to asked[4] feed Configure in order; asked[5] is only recorded.
void ScreenSession::ServeLegacy() {
  SendLegacyServerSize(context_.stream, {desktop_.Width(), desktop_.Height()});
  const LegacySettings asked = ReceiveLegacySettings(context_.stream);
  SendLegacyOverlayOffer(context_.stream, context_.options.screenOverlay);
  record_.Update([&](ScreenSessionState& s) {
    s.legacyIntegers = asked;
    s.negotiated = true;
  });
  // The flags the pictures report: what the console asked, with the overlay bit as offered
  // (the console sends them without it in this generation).
  const std::uint32_t overlayBit = context_.options.screenOverlay ? 8u : 0u;
  Configure(asked[0], asked[1], asked[2], (static_cast<std::uint32_t>(asked[3]) & ~8u) | overlayBit,
            asked[4]);
  context_.stream.SetReadTimeout(kNoTimeout);
  if (context_.options.screenStall) {
    // Ends only when ReceiveInteger throws, once the console closes.
    for (;;)
      ReceiveInteger(context_.stream);  // until the console closes
  }
  const std::optional<std::uint64_t> cutAfter = context_.options.faults.CutScreenAfter();
  std::uint64_t sent = 0;
  // Each cycle opens with the console's cursor request. Phases rotate: 0 polls input, 1 polls the
  // pause state, 2 sends a frame. While paused, phase 2 polls input instead, so no frames go out.
  // The end marker is recorded as message 5, as in the current generation.
  for (std::uint64_t cycle = 0;; ++cycle) {
    const std::int32_t cursorRequest = ReceiveLegacyCycle(context_.stream);
    record_.Update([&](ScreenSessionState& s) { s.cursorRequests.push_back(cursorRequest); });
    if (cursorRequest == kLegacyEndOfSession) {
      record_.Update([](ScreenSessionState& s) {
        s.messages.push_back(kRenderMsgEnd);
        s.endReceived = true;
      });
      return;
    }
    bool paused = false;
    {
      std::scoped_lock lock(mutex_);
      paused = paused_;
    }
    const std::uint64_t phase = cycle % 3;
    if (phase == 0 || (phase == 2 && paused)) {
      SendLegacyPoll(context_.stream, kLegacyPollInput);
      ByteBuffer packed = ReceiveLegacyEvents(context_.stream);
      // An empty block means the console had no input; nothing is recorded for it.
      if (!packed.Empty()) {
        record_.Update([](ScreenSessionState& s) { s.messages.push_back(kRenderMsgEvents); });
        if (!ApplyEvents(packed)) throw Error(ErrorKind::kProtocolError, "events did not unpack");
      }
    } else if (phase == 1) {
      SendLegacyPoll(context_.stream, kLegacyPollPause);
      const bool nowPaused = ReceiveLegacyPauseState(context_.stream);
      // Only a change of pause state is recorded. A paused console is held 100 ms before the
      // pause-over message.
      if (nowPaused != paused) {
        std::scoped_lock lock(mutex_);
        paused_ = nowPaused;
        record_.Update([&](ScreenSessionState& s) {
          s.messages.push_back(kRenderMsgPause);
          s.pauseValues.push_back(nowPaused ? 1 : 0);
        });
      }
      if (nowPaused) {
        std::this_thread::sleep_for(kPausedCycle);
        SendLegacyPauseOver(context_.stream);
      }
    } else {
      SendLegacyPoll(context_.stream, kLegacyPollUpdate);
      SendLegacyUpdate(context_.stream, NextFrame());
      // Here the injected cut throws instead of stopping the stream.
      if (cutAfter && ++sent >= *cutAfter)
        throw Error(ErrorKind::kConnectionClosed,
                    "fault injected after " + std::to_string(sent) + " frames");
      std::chrono::milliseconds interval;
      {
        std::scoped_lock lock(mutex_);
        interval = interval_;
      }
      // An interval of 0 (CPU level 2) skips the sleep.
      if (interval.count() > 0) std::this_thread::sleep_for(interval);
    }
  }
}

}  // namespace qrv::server
