// The legacy generation (servers before version 4100): the server leads a half-duplex
// exchange, and this thread answers its polls for input and pause state and applies the
// update blocks it sends.
#include "core/base/error.h"
#include "core/base/error_table.h"
#include "core/base/log.h"
#include "core/screen/legacy_screen_messages.h"
#include "core/screen/render_thread.h"
#include "core/wire/block_cipher.h"
#include "core/wire/wire_units.h"

namespace qrv {

int TRenderThread::NegotiateLegacy() {
  try {
    const LegacyServerSize size = ReceiveLegacyServerSize(FidClient);
    if (!ApplyServerSize(size.width, size.height)) return kRenderUnableToConnect;
    RenderSettings sent = settings_;
    sent.flags &= ~kFlagVideoOverlay;
    SendLegacySettings(FidClient, LegacyNegotiation(sent));
    const bool overlay = ReceiveLegacyOverlayOffer(FidClient);
    SetServerFlags(overlay ? (sent.flags | kFlagVideoOverlay) : sent.flags);
  } catch (const std::exception& error) {
    Log(LogLevel::kInfo, std::string("screen session: negotiation failed: ") + error.what());
    return kRenderUnableToConnect;
  }
  return kRenderOk;
}

void TRenderThread::RunLegacy(std::stop_token stop) {
  DecoderOptions options;
  options.legacyGeneration = true;
  options.limits = environment_.limits;
  UpdateDecoder decoder(FRender, FiServW, FiServH, static_cast<std::uint8_t>(settings_.colorFormat),
                        options);
  UpdateContext context;
  context.fullControl = settings_.fullControl;
  context.localCursorMode = settings_.localCursorMode;
  context.remoteCursorMode = settings_.remoteCursorMode;
  context.stop = stop;
  const std::int32_t cursorRequest = LegacyCursorRequest(settings_);
  const std::size_t maxBlock = std::min(kMaxBlockLength, environment_.limits.maxSurfaceBytes * 2);
  ByteBuffer block;
  try {
    while (!stop.stop_requested()) {
      SendLegacyCycle(FidClient, cursorRequest);
      const std::int32_t poll = ReceiveLegacyPoll(FidClient);
      if (poll == kLegacyPollInput) {
        // A key that no longer encrypts (logged off) ends the session rather than leave the
        // server waiting for an answer that never comes.
        const std::vector<std::uint8_t> events = FRender.TakeEvents();
        SendLegacyEvents(FidClient, FSecretKey, events);
        if (!events.empty()) eventBlocks_.fetch_add(1);
      } else if (poll == kLegacyPollPause) {
        const bool paused = FPaused.load();
        SendLegacyPauseState(FidClient, paused);
        if (paused) ReceiveLegacyPauseOver(FidClient);
      } else {
        ReceiveLegacyUpdate(FidClient, block, maxBlock);
        const std::size_t size = block.Size();
        if (!DecryptBlock(FSecretKey, block)) throw Error(ErrorKind::kCryptoError, "update block");
        context.connectionFlags = sessionFlags_;
        FollowRecord(context);
        BlockReport report;
        report.bytes = size;
        report.outcome = decoder.ApplyBlock(block.Bytes(), context);
        AfterBlock(report);
      }
    }
  } catch (const std::exception& error) {
    if (!stop.stop_requested()) {
      Log(LogLevel::kInfo, std::string("screen session: ") + error.what());
      FErrorCode.store(kRenderInterrupted);
      return;
    }
  }
  try {
    SendLegacyCycle(FidClient, kLegacyEndOfSession);
  } catch (const std::exception&) {
    // Gone already.
  }
}

}  // namespace qrv
