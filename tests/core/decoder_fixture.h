// A surface and an update decoder with probes on everything the decoder reports, and the
// records the decoder tests build their blocks from.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/screen/render.h"
#include "core/screen/update_decoder.h"
#include "screen_fixtures.h"

namespace qrv {

namespace test {

// Record types by number, as on the wire.
inline constexpr std::uint8_t kPicture = 0, kCreated = 1, kMoved = 2, kHidden = 3, kClosed = 4,
                              kShown = 5, kWindowPicture = 6, kWindowPicture2 = 7, kReset = 8,
                              kWindowRect = 9, kCursor = 10, kClear = 11;

class DecoderFixture {
 public:
  static constexpr int kWidth = 32;
  static constexpr int kHeight = 24;
  static constexpr std::uint8_t kColorFormat = 6;

  explicit DecoderFixture(DecoderOptions options = {})
      : render(kWidth, kHeight, PixelFormat::k24Bit),
        decoder(render, kWidth, kHeight, kColorFormat, options) {
    render.FOnInvalidate = [this](const Rect& area) { invalidated.push_back(area); };
    render.FOnSetCursor = [this](StandardPointer pointer) { pointers.push_back(pointer); };
    render.FOnRenderError = [this](int code) { errors.push_back(code); };
  }

  // Applies a block; the probes then hold what this block alone reported.
  BlockOutcome Apply(const std::vector<std::uint8_t>& block, const UpdateContext& context = {}) {
    invalidated.clear();
    pointers.clear();
    errors.clear();
    return decoder.ApplyBlock(block, context);
  }

  const Bitmap& Surface() const { return render.FbmpMem; }

  // Whether every surface pixel in the area is the opaque colour 0xRRGGBB.
  bool Filled(const Rect& area, std::uint32_t rgb) const {
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (Surface().Pixel(x, y) != (rgb | kOpaqueAlpha)) return false;
    return true;
  }

  TRender render;
  UpdateDecoder decoder;
  std::vector<Rect> invalidated;
  std::vector<StandardPointer> pointers;
  std::vector<int> errors;
};

struct PictureOptions {
  std::uint8_t type = kPicture;
  std::int32_t id = 0;
  std::uint8_t invert = 0;
  std::uint32_t flags = 0;
  std::uint16_t serverWidth = DecoderFixture::kWidth;
  std::uint16_t serverHeight = DecoderFixture::kHeight;
};

// A picture record whose payload is the zlib stream of `file`, drawn at `rect`.
inline void AddPicture(std::vector<std::uint8_t>& block, const Rect& rect,
                       const std::vector<std::uint8_t>& file, const PictureOptions& fields = {}) {
  RecordFields record;
  record.type = fields.type;
  record.id = fields.id;
  record.left = rect.left;
  record.top = rect.top;
  record.right = rect.right;
  record.bottom = rect.bottom;
  record.serverWidth = fields.serverWidth;
  record.serverHeight = fields.serverHeight;
  record.flags = fields.flags;
  record.invert = fields.invert;
  AppendRecord(block, record, Zlib(file));
}

// A picture of one colour (0xRRGGBB) filling `rect`.
inline void AddSolid(std::vector<std::uint8_t>& block, const Rect& rect, std::uint32_t rgb,
                     const PictureOptions& fields = {}) {
  AddPicture(block, rect,
             SolidBmp(static_cast<int>(rect.Width()), static_cast<int>(rect.Height()), rgb),
             fields);
}

// A cache record (types 1 to 5 and 9) without payload.
inline void AddWindow(std::vector<std::uint8_t>& block, std::uint8_t type, std::int32_t id,
                      const Rect& rect = {}) {
  RecordFields record;
  record.type = type;
  record.id = id;
  record.left = rect.left;
  record.top = rect.top;
  record.right = rect.right;
  record.bottom = rect.bottom;
  AppendRecord(block, record);
}

inline void AddReset(std::vector<std::uint8_t>& block, std::uint16_t width, std::uint16_t height,
                     std::uint8_t colorFormat) {
  RecordFields record;
  record.type = kReset;
  record.serverWidth = width;
  record.serverHeight = height;
  record.colorFormat = colorFormat;
  AppendRecord(block, record);
}

struct CursorFields {
  std::int32_t number = 0;            // the standard cursor number (id)
  std::uint16_t marker = 0;           // 777 move only, 888 no shape, else a shape follows
  std::uint32_t size = 0;             // the box's side
  std::int32_t boxLeft = 0;           // sent as right - left
  std::int32_t boxTop = 0;            // sent as bottom - top
  std::vector<std::uint8_t> shape{};  // an uncompressed bitmap file
};

inline void AddCursor(std::vector<std::uint8_t>& block, const CursorFields& fields) {
  RecordFields record;
  record.type = kCursor;
  record.id = fields.number;
  // The corner travels as differences: any left and top carry it.
  record.left = 100;
  record.top = -50;
  record.right = 100 + fields.boxLeft;
  record.bottom = -50 + fields.boxTop;
  record.serverWidth = fields.marker;
  record.flags = fields.size;
  AppendRecord(block, record, fields.shape);
}

}  // namespace test
}  // namespace qrv
