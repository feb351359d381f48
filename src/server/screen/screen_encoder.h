// Turns the synthetic desktop into update blocks for one console: it keeps a shadow of what
// the console's surface shows (by applying the same records to a surface of its own), sends
// the window cache records of the scene's window changes in economy mode, XORs the marker,
// and sends pictures of the tiles where the shadow and the scene still differ, at the colour
// depth the session asked for.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/screen/render.h"
#include "core/screen/update_decoder.h"
#include "core/screen/update_record.h"
#include "server/screen/synthetic_desktop.h"

namespace qrv::server {

// The colours a picture keeps at a depth: what the console's decoder makes of each colour
// once it has travelled at that depth.
class ColourQuantizer {
 public:
  explicit ColourQuantizer(int bits);
  int Bits() const noexcept { return bits_; }
  std::uint32_t Map(std::uint32_t pixel) const noexcept;
  void MapBitmap(Bitmap& bitmap) const;

 private:
  int bits_;
  std::array<std::uint8_t, 256> red_{};
  std::array<std::uint8_t, 256> green_{};
  std::array<std::uint8_t, 256> blue_{};
};

// A bitmap file at 1, 4 or 8 bits with the scene's palettes (the colours ColourQuantizer
// keeps at those depths), or at 15, 16 and 24 bits.
std::vector<std::uint8_t> WriteSceneBitmapFile(const Bitmap& bitmap, int bits);

// The depths the peer serves: 1, 4, 8, 15, 16 and 24 bits; any other asks for 24.
int ServedDepth(int bits) noexcept;

class ScreenEncoder {
 public:
  ScreenEncoder(int width, int height, int bits, bool economy, std::uint32_t flags);

  // The next frame's block: the scene's changes as cache records (economy mode), the marker,
  // the pictures of every tile that differs, then a cursor record. Never empty.
  std::vector<std::uint8_t> EncodeFrame(const SyntheticDesktop& desktop,
                                        const std::vector<WindowChange>& changes);

  // A new depth: the next frame starts with a reset record naming it, then repaints all.
  void SetDepth(int bits);
  void SetEconomy(bool economy) { economy_ = economy; }
  void SetFlags(std::uint32_t flags) { flags_ = flags; }
  // The next frame repaints the whole screen.
  void RequestFullPicture();

  int Depth() const noexcept { return quantizer_.Bits(); }
  const Bitmap& Shadow() const noexcept { return shadow_.FbmpMem; }

 private:
  UpdateRecordHeader Header(UpdateRecordType type, const Rect& rect, std::int32_t id = 0) const;
  // Appends a record and applies it to the shadow.
  void Emit(std::vector<std::uint8_t>& block, const UpdateRecordHeader& header,
            std::span<const std::uint8_t> payload = {});
  void EmitPicture(std::vector<std::uint8_t>& block, const Bitmap& frame, const Rect& rect,
                   UpdateRecordType type, std::int32_t id, bool invert);
  void EmitCacheRecords(std::vector<std::uint8_t>& block, const std::vector<WindowChange>& changes,
                        const Bitmap& frame);
  void EmitDifferences(std::vector<std::uint8_t>& block, const Bitmap& frame);
  void EmitCursor(std::vector<std::uint8_t>& block, const SyntheticDesktop& desktop);

  int width_;
  int height_;
  bool economy_;
  std::uint32_t flags_;
  ColourQuantizer quantizer_;
  bool resetPending_ = false;
  bool cursorShapeSent_ = false;
  TRender shadow_;
  UpdateDecoder decoder_;
  std::vector<std::int32_t> cached_;  // ids of windows the console's cache holds
  Bitmap frame_;
};

}  // namespace qrv::server
