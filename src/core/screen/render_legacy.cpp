// The legacy generation (servers before version 4100): the server leads a half-duplex
// exchange, and this thread answers its polls for input and pause state and applies the
// update blocks it sends.
#include "core/base/error.h"
#include "core/base/error_table.h"
#include "core/base/log.h"
#include "core/screen/render_thread.h"
#include "core/wire/block_cipher.h"
#include "core/wire/packed_block.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

// What the server asks at the start of a cycle; anything else announces an update.
constexpr std::int32_t kLegacyInputRequest = 1;
constexpr std::int32_t kLegacyPauseQuery = 2;

}  // namespace

int TRenderThread::NegotiateLegacy() {
  try {
    const std::int32_t width = ReceiveInteger(FidClient);
    const std::int32_t height = ReceiveInteger(FidClient);
    if (!ApplyServerSize(width, height)) return kRenderUnableToConnect;
    RenderSettings sent = settings_;
    sent.flags &= ~kFlagVideoOverlay;
    for (const std::int32_t value : LegacyNegotiation(sent))
      SendInteger(FidClient, value);
    const std::int32_t overlay = ReceiveInteger(FidClient);
    SetServerFlags(overlay != 0 ? (sent.flags | kFlagVideoOverlay) : sent.flags);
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
      SendInteger(FidClient, cursorRequest);
      const std::int32_t request = ReceiveInteger(FidClient);
      if (request == kLegacyInputRequest) {
        const std::vector<std::uint8_t> events = FRender.TakeEvents();
        if (events.empty()) {
          SendInteger(FidClient, 0);
        } else {
          // A key that no longer encrypts (logged off) ends the session rather than leave
          // the server waiting for an answer that never comes.
          PackBlock(FSecretKey, events, block);
          SendBlock(FidClient, block);
          eventBlocks_.fetch_add(1);
        }
      } else if (request == kLegacyPauseQuery) {
        if (FPaused.load()) {
          SendInteger(FidClient, 0);
          ReceiveInteger(FidClient);  // the server's go-on; its value means nothing
        } else {
          SendInteger(FidClient, 1);
        }
      } else {
        block.Clear();
        ReceiveBlock(FidClient, block, maxBlock);
        const std::size_t size = block.Size();
        if (!DecryptBlock(FSecretKey, block)) throw Error(ErrorKind::kCryptoError, "update block");
        context.connectionFlags = sessionFlags_;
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
    SendInteger(FidClient, 0);
  } catch (const std::exception&) {
    // Gone already.
  }
}

}  // namespace qrv
