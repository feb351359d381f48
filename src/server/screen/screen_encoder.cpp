// Update blocks from the synthetic desktop.
#include "server/screen/screen_encoder.h"

#include <algorithm>
#include <cstring>

#include "core/base/byte_order.h"
#include "core/screen/bitmap_file.h"
#include "core/screen/pixel_format.h"
#include "core/wire/deflate_codec.h"

namespace qrv::server {
namespace {

// Side of the square tiles, in pixels, that EmitDifferences compares between the frame and the
// shadow.
constexpr int kTile = 64;

// Pixels hold red in bits 16–23, green in 8–15 and blue in 0–7; the top byte is ignored by these
// helpers.
std::uint8_t Red(std::uint32_t p) {
  return static_cast<std::uint8_t>(p >> 16);
}
std::uint8_t Green(std::uint32_t p) {
  return static_cast<std::uint8_t>(p >> 8);
}
std::uint8_t Blue(std::uint32_t p) {
  return static_cast<std::uint8_t>(p);
}

// The palettes of the low depths and the index of a colour in them.
std::uint32_t PaletteColour(int bits, unsigned index) {
  // At 4 bits, bit 3 picks the level (255 or 128) and bits 2, 1 and 0 switch red, green and blue:
  // index 12 gives (255,0,0), and index 4 gives (128,0,0).
  switch (bits) {
    case 1:
      return index != 0 ? OpaqueRgb(255, 255, 255) : kBlack;
    case 4: {
      const std::uint8_t on = (index & 8) != 0 ? 255 : 128;
      return OpaqueRgb((index & 4) != 0 ? on : 0, (index & 2) != 0 ? on : 0,
                       (index & 1) != 0 ? on : 0);
    }
    default:
      // At 8 bits the index is 3-3-2: index 241 has red 7 → 255, green 4 → 4*255/7 = 145, and blue
      // 1 → 85.
      return OpaqueRgb(static_cast<std::uint8_t>(((index >> 5) & 7) * 255 / 7),
                       static_cast<std::uint8_t>(((index >> 2) & 7) * 255 / 7),
                       static_cast<std::uint8_t>((index & 3) * 85));
  }
}

unsigned PaletteIndex(int bits, std::uint32_t p) {
  const unsigned r = Red(p), g = Green(p), b = Blue(p);
  switch (bits) {
    case 1:
      // Luminance with weights 3:6:1 out of 10: (200,100,50) gives (600+600+50)/10 = 125, below
      // 128, so it maps to black.
      return (r * 3 + g * 6 + b) / 10 >= 128 ? 1 : 0;
    case 4: {
      // If any channel reaches 192 the bright half is used, with a threshold of 128; otherwise the
      // threshold is 64. (200,100,30) gives 8|4 = 12, which is red (255,0,0). (100,70,10) gives
      // 4|2 = 6, which is (128,128,0).
      const bool bright = std::max({r, g, b}) >= 192;
      const unsigned threshold = bright ? 128 : 64;
      return (bright ? 8u : 0u) | (r >= threshold ? 4u : 0u) | (g >= threshold ? 2u : 0u) |
             (b >= threshold ? 1u : 0u);
    }
    default:
      // This keeps the top 3 bits of red and green and the top 2 of blue, the inverse of
      // PaletteColour's layout: (255,128,64) gives 224|16|1 = 241.
      return (r >> 5) << 5 | (g >> 5) << 2 | (b >> 6);
  }
}

bool IsPaletteDepth(int bits) {
  return bits == 1 || bits == 4 || bits == 8;
}

// Little-endian, as bitmap file fields are stored.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

int ServedDepth(int bits) noexcept {
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 15:
    case 16:
    case 24:
      return bits;
    // Any unlisted depth is served as 24: a request for 32 gets 24.
    default:
      return 24;
  }
}

ColourQuantizer::ColourQuantizer(int bits) : bits_(ServedDepth(bits)) {
  // Palette depths leave the tables unused, because Map goes through PaletteIndex instead.
  if (IsPaletteDepth(bits_)) return;
  // What the console's decoder makes of each channel value at this depth: a ramp per channel
  // through the same writer and reader.
  Bitmap ramps(256, 3);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    ramps.SetPixel(i, 0, OpaqueRgb(v, 0, 0));
    ramps.SetPixel(i, 1, OpaqueRgb(0, v, 0));
    ramps.SetPixel(i, 2, OpaqueRgb(0, 0, v));
  }
  // Each channel is ramped alone through the same writer and reader the console's path uses, so
  // the tables give exactly the channel values that survive a file at this depth.
  const Bitmap back = LoadBitmapFile(WriteBitmapFile(ramps, bits_));
  for (int i = 0; i < 256; ++i) {
    red_[i] = Red(back.Pixel(i, 0));
    green_[i] = Green(back.Pixel(i, 1));
    blue_[i] = Blue(back.Pixel(i, 2));
  }
}

std::uint32_t ColourQuantizer::Map(std::uint32_t p) const noexcept {
  if (IsPaletteDepth(bits_)) return PaletteColour(bits_, PaletteIndex(bits_, p));
  return OpaqueRgb(red_[Red(p)], green_[Green(p)], blue_[Blue(p)]);
}

void ColourQuantizer::MapBitmap(Bitmap& bitmap) const {
  // At 24 bits the colours survive unchanged; only the alpha is forced opaque, so a frame pixel
  // can never equal the transparent fill of a fresh shadow.
  if (bits_ == 24) {
    for (int y = 0; y < bitmap.Height(); ++y) {
      std::uint32_t* row = bitmap.Row(y);
      for (int x = 0; x < bitmap.Width(); ++x)
        row[x] |= kOpaqueAlpha;
    }
    return;
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint32_t* row = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      row[x] = Map(row[x]);
  }
}

std::vector<std::uint8_t> WriteSceneBitmapFile(const Bitmap& bitmap, int bits) {
  // Only the palette depths are written here, so their palettes are the ones PaletteColour
  // defines.
  if (!IsPaletteDepth(bits)) return WriteBitmapFile(bitmap, bits);
  const unsigned colours = 1u << bits;
  // Rows are padded to a multiple of 4 bytes: a width of 10 at 4 bits gives (40+31)/32*4 = 8
  // bytes.
  const std::size_t stride = ((static_cast<std::size_t>(bitmap.Width()) * bits + 31) / 32) * 4;
  // The offset is a 14-byte file header, a 40-byte info header and 4 bytes per palette entry: at 8
  // bits that is 14+40+1024 = 1078.
  const std::uint32_t offset = 14 + 40 + colours * 4;
  const std::size_t size = offset + stride * static_cast<std::size_t>(bitmap.Height());
  std::vector<std::uint8_t> out;
  out.reserve(size);
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<std::uint32_t>(size));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(bitmap.Width()));
  // A positive height declares a bottom-up file, which the loop below follows.
  Put32(out, static_cast<std::uint32_t>(bitmap.Height()));
  Put16(out, 1);
  Put16(out, static_cast<std::uint16_t>(bits));
  // These are compression 0, the image size, two zero resolutions, the colours used and zero
  // important colours.
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(stride * bitmap.Height()));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, colours);
  Put32(out, 0);
  for (unsigned i = 0; i < colours; ++i)
    Put32(out, PaletteColour(bits, i) & 0x00FFFFFFu);
  std::vector<std::uint8_t> row(stride);
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    const std::uint32_t* pixels = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const unsigned index = PaletteIndex(bits, pixels[x]);
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      // Pixels are packed from the high bits of each byte: at 4 bits, x=2 fills the high nibble of
      // byte 1 (shift 4) and x=3 the low nibble (shift 0); at 8 bits the shift is always 0.
      row[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

ScreenEncoder::ScreenEncoder(int width, int height, int bits, bool economy, std::uint32_t flags)
    : width_(width),
      height_(height),
      economy_(economy),
      flags_(flags),
      quantizer_(bits),
      shadow_(width, height, BitsToPixelFormat(ServedDepth(bits))),
      decoder_(shadow_, width, height,
               static_cast<std::uint8_t>(BitsToPixelFormat(ServedDepth(bits)))) {
  // decoder_ is declared after shadow_, so it gets a constructed surface here, and the first frame
  // repaints everything.
  RequestFullPicture();
}

void ScreenEncoder::SetDepth(int bits) {
  // A request that serves the same depth changes nothing: 32 while already at 24.
  if (ServedDepth(bits) == quantizer_.Bits()) return;
  quantizer_ = ColourQuantizer(bits);
  resetPending_ = true;
}

void ScreenEncoder::RequestFullPicture() {
  // Fully transparent pixels never occur in a frame, so every tile differs.
  std::scoped_lock lock(shadow_.FRenderLocker);
  // This takes the lock EncodeFrame holds for a whole frame, so the fill never lands in the middle
  // of one.
  shadow_.FbmpMem.Fill(kTransparent);
}

UpdateRecordHeader ScreenEncoder::Header(UpdateRecordType type, const Rect& rect,
                                         std::int32_t id) const {
  UpdateRecordHeader header;
  header.id = id;
  header.rect = rect;
  header.serverWidth = static_cast<std::uint16_t>(width_);
  header.serverHeight = static_cast<std::uint16_t>(height_);
  header.flags = flags_;
  // Both formats follow the current depth, so every record after SetDepth names the new one.
  header.pixelFormat = static_cast<std::uint8_t>(BitsToPixelFormat(quantizer_.Bits()));
  header.colorFormat = header.pixelFormat;
  header.type = static_cast<std::uint8_t>(type);
  return header;
}

void ScreenEncoder::Emit(std::vector<std::uint8_t>& block, const UpdateRecordHeader& header,
                         std::span<const std::uint8_t> payload) {
  const std::size_t start = block.size();
  AppendUpdateRecord(block, header, payload);
  UpdateContext context;
  context.connectionFlags = flags_;
  context.remoteCursorMode = 2;
  // Only the bytes of the record just appended are decoded, keeping the shadow equal to what the
  // console's surface shows.
  decoder_.ApplyBlock(std::span(block).subspan(start), context);
}

void ScreenEncoder::EmitPicture(std::vector<std::uint8_t>& block, const Bitmap& frame,
                                const Rect& rect, UpdateRecordType type, std::int32_t id,
                                bool invert) {
  const Rect clipped = Intersect(rect, {0, 0, width_, height_});
  // A rectangle wholly off screen emits no record at all.
  if (clipped.IsEmpty()) return;
  Bitmap tile(static_cast<int>(clipped.Width()), static_cast<int>(clipped.Height()));
  CopyBitmapArea(frame, clipped, tile, 0, 0);
  ByteBuffer packed;
  // The area is copied out, written as a bitmap file at the current depth, and deflated as the
  // record's payload.
  DeflateBytes(WriteSceneBitmapFile(tile, quantizer_.Bits()), packed);
  UpdateRecordHeader header = Header(type, clipped, id);
  header.invert = invert ? 1 : 0;
  Emit(block, header, packed.Bytes());
}

void ScreenEncoder::EmitCacheRecords(std::vector<std::uint8_t>& block,
                                     const std::vector<WindowChange>& changes,
                                     const Bitmap& frame) {
  for (const WindowChange& change : changes) {
    const auto at = std::find(cached_.begin(), cached_.end(), change.id);
    const bool cached = at != cached_.end();
    switch (change.kind) {
      case WindowChangeKind::kOpened:
      case WindowChangeKind::kMoved:
        // Opened and Moved are handled alike: a known window only moves, while an unknown one is
        // created, painted and then remembered.
        if (cached) {
          Emit(block, Header(UpdateRecordType::kWindowMoved, change.rect, change.id));
        } else {
          Emit(block, Header(UpdateRecordType::kWindowCreated, change.rect, change.id));
          EmitPicture(block, frame, change.rect, UpdateRecordType::kWindowPicture, change.id,
                      false);
          cached_.push_back(change.id);
        }
        break;
      case WindowChangeKind::kHidden:
        // Hidden, shown, closed and repainted changes of windows that were never cached emit
        // nothing.
        if (cached) Emit(block, Header(UpdateRecordType::kWindowHidden, change.rect, change.id));
        break;
      case WindowChangeKind::kShown:
        if (cached) Emit(block, Header(UpdateRecordType::kWindowShown, change.rect, change.id));
        break;
      case WindowChangeKind::kClosed:
        if (cached) {
          Emit(block, Header(UpdateRecordType::kWindowClosed, change.rect, change.id));
          // at is still valid here, since cached_ has not changed since the find.
          cached_.erase(at);
        }
        break;
      case WindowChangeKind::kRepainted:
        if (cached) {
          EmitPicture(block, frame, change.rect, UpdateRecordType::kWindowPicture, change.id,
                      false);
        }
        break;
    }
  }
}

void ScreenEncoder::EmitDifferences(std::vector<std::uint8_t>& block, const Bitmap& frame) {
  // For width 200 the lefts are 0, 64, 128, 192 and 256, and the tile at 192 is 8 wide. If the
  // tiles at 64 and 128 differ, the run closes at left 192 as {64,top,192,bottom}; if the last
  // tile differs, it closes at 256, which is clipped to 200.
  for (int top = 0; top < height_; top += kTile) {
    const int bottom = std::min(top + kTile, height_);
    int runStart = -1;
    // One step past the last tile (which may be narrower than kTile) closes a run that
    // reaches the right edge.
    for (int left = 0; left < width_ + kTile; left += kTile) {
      bool differs = false;
      if (left < width_) {
        const int right = std::min(left + kTile, width_);
        const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
        // Comparison stops at the first differing row; whole 32-bit pixels are compared, alpha
        // included.
        for (int y = top; y < bottom && !differs; ++y)
          differs = std::memcmp(frame.Row(y) + left, shadow_.FbmpMem.Row(y) + left, bytes) != 0;
      }
      if (differs && runStart < 0) runStart = left;
      if (!differs && runStart >= 0) {
        // EmitPicture updates the shadow, so an unchanged area matches on the next frame and is
        // not sent again.
        EmitPicture(block, frame, {runStart, top, std::min(left, width_), bottom},
                    UpdateRecordType::kPicture, 0, false);
        runStart = -1;
      }
    }
  }
}

void ScreenEncoder::EmitCursor(std::vector<std::uint8_t>& block, const SyntheticDesktop& desktop) {
  const ScenePoint pointer = desktop.Pointer();
  // The pointer position rides in the rectangle's right and bottom, and the flags field carries
  // the shape's width.
  UpdateRecordHeader header = Header(UpdateRecordType::kCursor, {0, 0, pointer.x, pointer.y});
  header.flags = static_cast<std::uint32_t>(desktop.PointerShape().Width());
  // After the first shape only the position is sent; cursor records are appended directly, so they
  // never touch the shadow.
  if (cursorShapeSent_) {
    header.serverWidth = kCursorMoveOnly;
    AppendUpdateRecord(block, header);
    return;
  }
  header.serverWidth = 1;  // neither marker: the record carries a shape
  // The shape is always written at 24 bits and is neither quantized nor deflated.
  AppendUpdateRecord(block, header, WriteBitmapFile(desktop.PointerShape(), 24));
  cursorShapeSent_ = true;
}

std::vector<std::uint8_t> ScreenEncoder::EncodeFrame(const SyntheticDesktop& desktop,
                                                     const std::vector<WindowChange>& changes) {
  std::vector<std::uint8_t> block;
  std::scoped_lock lock(shadow_.FRenderLocker);
  desktop.Compose(frame_);
  // Quantizing first makes unchanged areas of the frame equal to what the shadow decoded at this
  // depth.
  quantizer_.MapBitmap(frame_);
  if (resetPending_) {
    // The reset comes first and forgets every cached ID, so windows reported later in this block
    // are created anew.
    Emit(block, Header(UpdateRecordType::kReset, {}));
    cached_.clear();
    resetPending_ = false;
  }
  if (economy_) EmitCacheRecords(block, changes, frame_);
  // The marker blinks by XOR: every frame one XOR record, and the scene shows the marker
  // XORed on odd frames.
  Bitmap marker = desktop.MarkerPattern();
  // The marker is quantized so that its XOR bits are the same ones the shadow receives.
  quantizer_.MapBitmap(marker);
  const Rect markerRect = desktop.MarkerRect();
  if (desktop.Frame() % 2 == 1)
    DrawBitmap(marker, frame_, markerRect.left, markerRect.top, RasterOp::kXor);
  {
    ByteBuffer packed;
    DeflateBytes(WriteSceneBitmapFile(marker, quantizer_.Bits()), packed);
    UpdateRecordHeader header = Header(UpdateRecordType::kPicture, markerRect);
    header.invert = 1;
    // This goes through Emit, so the shadow is already XORed before the differences are compared.
    Emit(block, header, packed.Bytes());
  }
  // The marker has been drawn into both frame_ and the shadow before this, so its area only counts
  // as changed where other content changed.
  EmitDifferences(block, frame_);
  EmitCursor(block, desktop);
  return block;
}

}  // namespace qrv::server
