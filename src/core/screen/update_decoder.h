// UpdateDecoder applies update blocks to a session's surface: pictures, the remote-window
// cache, the remote cursor and screen-size changes. One decoder serves one screen session
// of either protocol generation and keeps its state from block to block.
#pragma once

#include <cstdint>
#include <span>
#include <stop_token>

#include "core/screen/render.h"
#include "core/screen/screen_limits.h"
#include "core/screen/update_record.h"
#include "core/screen/window_cache.h"
#include "core/wire/byte_buffer.h"

namespace qrv {

// What the decoder reads from the connection record for one block.
struct UpdateContext {
  std::uint32_t connectionFlags = 0;  // FFlags: a picture carrying others reports a change
  bool fullControl = false;           // FullControl
  int localCursorMode = 0;            // FLocalCursorMode: 0 takes the remote pointer's shape
  int remoteCursorMode = 0;           // FRemoteCursorMode: 0 in view-only mode, 1 always, 2 never
  std::stop_token stop;               // set when the decoding thread is told to end
};

// The two indications a block leaves for the caller, which then calls
// TriggerChangeResolution, and sets the connection's flags to `flags` and calls
// TriggerChangeFlags(true).
struct BlockOutcome {
  bool sizeChanged = false;   // the server size or colour format changed, or the screen cleared
  bool flagsChanged = false;  // the last picture record's flags differ from the connection's
  std::uint32_t flags = 0;    // that record's flags
};

struct DecoderOptions {
  // The legacy generation reports an empty picture as error 4 (and carries on), and a
  // clear record does not blacken the picture.
  bool legacyGeneration = false;
  ScreenLimits limits{};
};

class UpdateDecoder {
 public:
  // `render` outlives the decoder. The server size and colour format are what the
  // negotiation reported; records that name others change the surface.
  UpdateDecoder(TRender& render, int serverWidth, int serverHeight, std::uint8_t colorFormat,
                DecoderOptions options = {});

  // Applies one decrypted block, record by record, holding the surface's FRenderLocker
  // throughout so the view never paints half a block. Throws Error(kProtocolError) for a
  // malformed block (a record header or payload cut short, a size beyond the limits, a
  // picture that does not inflate to a valid bitmap file, too many cached windows): the
  // session then ends with error 4, keeping what the records before it drew. Running out of
  // memory within the limits throws std::bad_alloc, which ends the session the same way.
  // The decoding thread only.
  BlockOutcome ApplyBlock(std::span<const std::uint8_t> block, const UpdateContext& context);

  int ServerWidth() const noexcept { return FiServW; }
  int ServerHeight() const noexcept { return FiServH; }
  std::uint8_t CurrentColorFormat() const noexcept { return FiCurrentColorFormat; }
  const WindowCache& Cache() const noexcept { return cache_; }
  // The cursor box last drawn (empty when none), whose area the next cursor record repaints.
  const Rect& DrawnCursorBox() const noexcept { return drawnCursorBox_; }

 private:
  // Returns false when the rest of the block is to be skipped (the surface is closing).
  bool ApplyRecord(const UpdateRecordHeader& header, std::span<const std::uint8_t> payload,
                   const UpdateContext& context, BlockOutcome& outcome);
  void ApplyPicture(const UpdateRecordHeader& header, std::span<const std::uint8_t> payload,
                    const UpdateContext& context, BlockOutcome& outcome);
  void CreateWindow(const UpdateRecordHeader& header);
  void MoveWindow(const UpdateRecordHeader& header);
  void ApplyReset(const UpdateRecordHeader& header, BlockOutcome& outcome);
  void ApplyCursor(const UpdateRecordHeader& header, std::span<const std::uint8_t> payload,
                   const UpdateContext& context);

  // Throws unless width x height is a surface size the limits allow.
  void CheckSurfaceSize(int width, int height) const;
  // Throws unless a cached window of this rectangle's size is allowed.
  void CheckWindowSize(const Rect& rect) const;
  // Copies the surface under entry.FRect into its background (black where off the surface).
  void SaveBackground(TChacheObjectInfo& entry);

  TRender& render_;
  DecoderOptions options_;
  int FiServW;
  int FiServH;
  std::uint8_t FiCurrentColorFormat;
  std::int32_t currentCursorId_ = -1;  // the last standard cursor applied
  Rect drawnCursorBox_;
  std::optional<Bitmap> cursorShape_;  // the last shape the server sent, drawn or not
  WindowCache cache_;
  ByteBuffer inflated_;  // reused: after the first frame it has the room a picture needs
};

}  // namespace qrv
