// Applying update records to the surface.
#include "core/screen/update_decoder.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/base/error_table.h"
#include "core/screen/bitmap_file.h"
#include "core/wire/deflate_codec.h"

namespace qrv {
namespace {

// Every rejection goes through here, so each malformed block surfaces as an Error of kind
// kProtocolError whose message starts with "screen update: ".
[[noreturn]] void Reject(const std::string& what) {
  throw Error(ErrorKind::kProtocolError, "screen update: " + what);
}

// Lists the record types whose rectangle says where something goes, so ApplyRecord skips them
// whole when it is empty. Cursor records read their rectangle as a corner and so are not listed.
bool UsesRecordRect(UpdateRecordType type) {
  switch (type) {
    case UpdateRecordType::kPicture:
    case UpdateRecordType::kWindowPicture:
    case UpdateRecordType::kWindowPicture2:
    case UpdateRecordType::kWindowCreated:
    case UpdateRecordType::kWindowMoved:
    case UpdateRecordType::kWindowRect:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The cache takes its count and byte ceilings from the limits once, here. The server size and
// colour format start at the negotiated values, and only picture and reset records change them.
UpdateDecoder::UpdateDecoder(TRender& render, int serverWidth, int serverHeight,
                             std::uint8_t colorFormat, DecoderOptions options)
    : render_(render),
      options_(options),
      FiServW(serverWidth),
      FiServH(serverHeight),
      FiCurrentColorFormat(colorFormat),
      cache_(options.limits.maxCachedWindows, options.limits.maxCacheBytes) {}

// Walks header, optional payload, header and so on to the block's end. When ApplyRecord returns
// false the walk stops, and the remaining bytes are neither read nor checked.
BlockOutcome UpdateDecoder::ApplyBlock(std::span<const std::uint8_t> block,
                                       const UpdateContext& context) {
  // Held across every record's drawing and resizing. ApplyCursor locks FRenderLocker again while
  // this lock is held.
  std::scoped_lock lock(render_.FRenderLocker);
  BlockOutcome outcome;
  std::size_t position = 0;
  while (position < block.size()) {
    // A trailing fragment is an error, not padding. For example, 76 bytes holding two payload-free
    // headers leave 4 bytes, which are rejected.
    if (block.size() - position < kUpdateRecordHeaderSize) {
      Reject(std::to_string(block.size() - position) + " bytes left after the last record");
    }
    const UpdateRecordHeader header =
        ReadUpdateRecordHeader(block.subspan(position).first<kUpdateRecordHeaderSize>());
    position += kUpdateRecordHeaderSize;
    std::span<const std::uint8_t> payload;
    if (CarriesPayload(header)) {
      // The subtraction is on the side that cannot go negative, since position never passes the
      // size, so a length near 2^32 cannot overflow. For example, 100 bytes left and a length of
      // 0xFFFFFFFF is rejected.
      if (header.dataLength > block.size() - position) {
        Reject("a record of type " + std::to_string(header.type) + " announces " +
               std::to_string(header.dataLength) + " payload bytes, " +
               std::to_string(block.size() - position) + " are left");
      }
      // The payload is a view into the block, valid only during this ApplyRecord call.
      payload = block.subspan(position, header.dataLength);
      position += header.dataLength;
    }
    if (!ApplyRecord(header, payload, context, outcome)) break;
  }
  return outcome;
}

bool UpdateDecoder::ApplyRecord(const UpdateRecordHeader& header,
                                std::span<const std::uint8_t> payload, const UpdateContext& context,
                                BlockOutcome& outcome) {
  // The block continues past the unknown type, so it is not an error.
  if (header.type > kLastUpdateRecordType) return true;  // a later record type: header only
  const auto type = static_cast<UpdateRecordType>(header.type);
  // Once the render is closing, a window-created or window-moved record ends the block: it and
  // every later record are skipped.
  if ((type == UpdateRecordType::kWindowCreated || type == UpdateRecordType::kWindowMoved) &&
      render_.FClosing) {
    return false;
  }
  // Records that place something by their rectangle skip an empty or inverted one whole.
  if (UsesRecordRect(type) && header.rect.IsEmpty()) return true;

  // There is no default case, because each value from 0 to kLastUpdateRecordType is listed and the
  // check above keeps out the rest.
  switch (type) {
    case UpdateRecordType::kPicture:
    case UpdateRecordType::kWindowPicture:
    case UpdateRecordType::kWindowPicture2:
      ApplyPicture(header, payload, context, outcome);
      break;
    case UpdateRecordType::kWindowCreated:
      CreateWindow(header);
      break;
    case UpdateRecordType::kWindowMoved:
      MoveWindow(header);
      break;
    case UpdateRecordType::kWindowHidden:
    case UpdateRecordType::kWindowClosed:
      // Both types paint the saved background back over the window's rectangle. An unknown id is
      // ignored.
      if (TChacheObjectInfo* entry = cache_.Find(header.id)) {
        render_.RenderIt(&entry->FBackgroundBMP, entry->FRect);
        // Removal follows the repaint, which reads the entry's background bitmap.
        if (type == UpdateRecordType::kWindowClosed) cache_.Remove(entry);
      }
      break;
    case UpdateRecordType::kWindowShown:
      if (TChacheObjectInfo* entry = cache_.Find(header.id)) {
        render_.RenderIt(&entry->FForegroundBMP, entry->FRect);
      }
      break;
    case UpdateRecordType::kReset:
      ApplyReset(header, outcome);
      break;
    case UpdateRecordType::kWindowRect:
      // Only the stored rectangle changes. Unlike a window-moved record, no bitmap is resized or
      // redrawn.
      if (TChacheObjectInfo* entry = cache_.Find(header.id)) entry->FRect = header.rect;
      break;
    case UpdateRecordType::kCursor:
      ApplyCursor(header, payload, context);
      break;
    case UpdateRecordType::kClear:
      // A closing window keeps its last picture: nothing draws once FClosing is set.
      if (!options_.legacyGeneration && !render_.FClosing) render_.FbmpMem.Fill(kBlack);
      // Set even when nothing was filled (legacy generation or closing), so the caller still acts
      // on a clear.
      outcome.sizeChanged = true;
      break;
  }
  return true;
}

// Checks each side against 1..maxSurfaceSide, then 4 bytes a pixel against maxSurfaceBytes in 64
// bits. 16384 x 16384 passes per side but needs 1 GiB and is rejected under the 256 MiB default,
// while 8192 x 8192 (exactly 256 MiB) passes.
void UpdateDecoder::CheckSurfaceSize(int width, int height) const {
  const ScreenLimits& limits = options_.limits;
  if (width < 1 || height < 1 || width > limits.maxSurfaceSide || height > limits.maxSurfaceSide ||
      4 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
          limits.maxSurfaceBytes) {
    Reject("a server screen of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels");
  }
}

// Only each side is checked. The count and total-byte ceilings were handed to the cache at
// construction.
void UpdateDecoder::CheckWindowSize(const Rect& rect) const {
  if (rect.Width() > options_.limits.maxSurfaceSide ||
      rect.Height() > options_.limits.maxSurfaceSide) {
    Reject("a cached window of " + std::to_string(rect.Width()) + " x " +
           std::to_string(rect.Height()) + " pixels");
  }
}

// The new size is checked and the payload inflated and parsed before FiServW, FiServH or the
// surface change, so a picture that fails to decode leaves them as they were.
void UpdateDecoder::ApplyPicture(const UpdateRecordHeader& header,
                                 std::span<const std::uint8_t> payload,
                                 const UpdateContext& context, BlockOutcome& outcome) {
  // An empty payload draws nothing and changes neither size nor flags.
  if (payload.empty()) {
    if (options_.legacyGeneration) render_.TriggerError(kRenderInterrupted);
    return;
  }
  // Any picture can resize the screen, and the check runs before anything is inflated.
  const bool resize = header.serverWidth != FiServW || header.serverHeight != FiServH;
  if (resize) CheckSurfaceSize(header.serverWidth, header.serverHeight);

  // A picture never holds more pixels than the screen it is drawn on (and that screen is
  // within the limits, whatever size the session started with).
  const ScreenLimits& limits = options_.limits;
  // The ceiling follows this record's screen, capped by the byte limit. For example, 1920 x 1080
  // gives 8,294,400 bytes, plus 1,174 header bytes.
  const std::size_t screenBytes = std::min(4 * static_cast<std::size_t>(header.serverWidth) *
                                               static_cast<std::size_t>(header.serverHeight),
                                           limits.maxSurfaceBytes);
  // inflated_ is reused across pictures, and the output is bounded by that ceiling.
  InflateBytes(payload, inflated_, screenBytes + kMaxBitmapHeaderBytes);
  // Uses the decoder's surface limits: by default 16384 per side and 67,108,864 pixels. The bitmap
  // is placed by header.rect, not by its own size.
  const BitmapFileView picture =
      ParseBitmapFile(inflated_.Bytes(),
                      {limits.maxSurfaceSide, limits.maxSurfaceSide, limits.maxSurfaceBytes / 4});

  // Committed only after decoding succeeded. ResizeSurface runs with ApplyBlock's lock held.
  if (resize) {
    FiServW = header.serverWidth;
    FiServH = header.serverHeight;
    render_.ResizeSurface(FiServW, FiServH);
    outcome.sizeChanged = true;
  }
  // Each picture overwrites both fields, so a later picture whose flags match resets flagsChanged
  // to false. The block reports its last picture.
  outcome.flagsChanged = header.flags != context.connectionFlags;
  outcome.flags = header.flags;

  // A requested stop skips only the drawing. The size change above and the cache copy below still
  // happen.
  if (!context.stop.stop_requested()) {
    render_.RenderIt(picture, header.rect, header.invert != 0 ? RasterOp::kXor : RasterOp::kCopy);
  }
  // Window pictures (types 6 and 7) also copy the drawn surface into the cached window's
  // foreground, for later show records.
  if (header.type != static_cast<std::uint8_t>(UpdateRecordType::kPicture)) {
    if (TChacheObjectInfo* entry = cache_.Find(header.id)) {
      const Bitmap& surface = render_.FbmpMem;
      // For example, a window at (100,100)-(300,200) and a picture at (250,150)-(400,250) on a
      // 1920x1080 surface give (250,150)-(300,200), copied to (150,50) in the foreground.
      const Rect area = Intersect(Intersect(entry->FRect, header.rect),
                                  {0, 0, surface.Width(), surface.Height()});
      if (!area.IsEmpty()) {
        // The offsets are widened to 64 bits first, so subtracting opposite-sign coordinates
        // cannot overflow int32.
        CopyBitmapArea(surface, area, entry->FForegroundBMP,
                       std::int64_t{area.left} - entry->FRect.left,
                       std::int64_t{area.top} - entry->FRect.top);
      }
    }
  }
}

// A rectangle reaching past the surface blackens the whole background first, and then the
// on-surface part is copied over it.
void UpdateDecoder::SaveBackground(TChacheObjectInfo& entry) {
  const Bitmap& surface = render_.FbmpMem;
  const Rect& rect = entry.FRect;
  if (rect.left < 0 || rect.top < 0 || rect.right > surface.Width() ||
      rect.bottom > surface.Height()) {
    entry.FBackgroundBMP.Fill(kBlack);  // the part off the screen holds no picture
  }
  CopyBitmapArea(surface, rect, entry.FBackgroundBMP, 0, 0);
}

// Checks the sides before the cache allocates the entry's bitmaps. The background records what lay
// under the rectangle when this record arrived.
void UpdateDecoder::CreateWindow(const UpdateRecordHeader& header) {
  CheckWindowSize(header.rect);
  TChacheObjectInfo& entry =
      cache_.Add(header.id, header.rect, static_cast<PixelFormat>(header.pixelFormat));
  if (!render_.FClosing) SaveBackground(entry);
}

// An unknown id is ignored before any check. Restoring the old place comes before SaveBackground
// so that where the two rectangles overlap, the new background does not capture the window itself.
void UpdateDecoder::MoveWindow(const UpdateRecordHeader& header) {
  TChacheObjectInfo* entry = cache_.Find(header.id);
  if (entry == nullptr) return;
  CheckWindowSize(header.rect);
  // Put back what was under the window; the old place is repainted last.
  render_.RenderIt(&entry->FBackgroundBMP, entry->FRect, RasterOp::kCopy, false, true);
  // Kept because FRect is overwritten next and the final repaint needs the old place.
  const Rect oldRect = entry->FRect;
  entry->FRect = header.rect;
  // Both sides were just checked against maxSurfaceSide, so the int casts keep the values.
  cache_.ResizeEntry(*entry, static_cast<int>(header.rect.Width()),
                     static_cast<int>(header.rect.Height()));
  SaveBackground(*entry);
  render_.RenderIt(&entry->FForegroundBMP, entry->FRect);
  render_.RenderIt(nullptr, oldRect, RasterOp::kCopy, true);
}

// Every reset empties the cache, even one that changes nothing else. Size and format are checked
// and applied only when one of them differs.
void UpdateDecoder::ApplyReset(const UpdateRecordHeader& header, BlockOutcome& outcome) {
  cache_.Clear();
  if (header.serverWidth == FiServW && header.serverHeight == FiServH &&
      header.colorFormat == FiCurrentColorFormat) {
    return;
  }
  // Checked before any state changes, as for pictures.
  CheckSurfaceSize(header.serverWidth, header.serverHeight);
  FiServW = header.serverWidth;
  FiServH = header.serverHeight;
  FiCurrentColorFormat = header.colorFormat;
  render_.ResizeSurface(FiServW, FiServH);
  outcome.sizeChanged = true;
}

void UpdateDecoder::ApplyCursor(const UpdateRecordHeader& header,
                                std::span<const std::uint8_t> payload,
                                const UpdateContext& context) {
  // 777 keeps the last shape and only moves the box, 888 drops the shape, and any other value
  // brings a new shape in the payload.
  const bool moveOnly = header.serverWidth == kCursorMoveOnly;
  const bool noShape = header.serverWidth == kCursorNoShape;
  if (!moveOnly) {
    // An id of -1 is treated as cursor 0, the arrow.
    const std::int32_t number = header.id == -1 ? 0 : header.id;
    // A number outside 0..15 leaves currentCursorId_ unchanged, so the same number is tried again
    // on the next record.
    if (number != currentCursorId_ && context.fullControl && context.localCursorMode == 0) {
      if (const auto pointer = PointerForCursorNumber(number)) {
        render_.SetCursor(*pointer);
        currentCursorId_ = number;
      }
    }
  }
  const std::uint32_t size = header.flags;  // the cursor box is size x size pixels
  // A zero size returns after the standard-pointer step, leaving the kept shape, the drawn box and
  // the render's cursor untouched.
  if (size == 0) return;
  const int maxSide = options_.limits.maxCursorSide;
  // A side over maxCursorSide (256 by default) ends the session.
  if (size > static_cast<std::uint32_t>(maxSide)) {
    Reject("a cursor box of " + std::to_string(size) + " pixels");
  }
  // The box's corner travels as the differences right - left and bottom - top.
  const std::int64_t left = header.rect.Width();
  const std::int64_t top = header.rect.Height();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  // Leaves room to add size so that right and bottom fit in int32. For example, a size of 32
  // allows left up to 2,147,483,615.
  const std::int64_t kMax = std::numeric_limits<std::int32_t>::max() - std::int64_t{size};
  if (left < kMin || left > kMax || top < kMin || top > kMax) Reject("a cursor box off any screen");
  const Rect box{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                 static_cast<std::int32_t>(left + size), static_cast<std::int32_t>(top + size)};

  std::optional<Bitmap> shape;
  // The payload is an uncompressed bitmap file of at most maxSide x maxSide pixels, and its
  // pure-green pixels become transparent.
  if (!moveOnly && !noShape) {
    shape =
        LoadBitmapFile(payload, {maxSide, maxSide, static_cast<std::size_t>(maxSide) * maxSide});
    MakePureGreenTransparent(*shape);
  }
  // The shape is kept while it is not drawn, so that it shows as soon as it is drawn again
  // (the window switched to view only, or the remote cursor mode changed).
  if (!moveOnly) cursorShape_ = std::move(shape);  // none for marker 888
  // The old box is repainted first, so the previous cursor disappears even when no new one is
  // drawn.
  if (!drawnCursorBox_.IsEmpty()) render_.RenderIt(nullptr, drawnCursorBox_, RasterOp::kCopy, true);

  // Mode 1 always draws the remote cursor, mode 0 only without full control, and any other mode
  // never.
  const bool drawRemote =
      context.remoteCursorMode == 1 || (context.remoteCursorMode == 0 && !context.fullControl);
  // With no kept shape (marker 888, or none ever received) or when not drawing, the render's
  // cursor is cleared and the next record repaints nothing.
  if (!cursorShape_ || !drawRemote) {
    drawnCursorBox_ = {};
    std::scoped_lock lock(render_.FRenderLocker);
    render_.FCursorBMP.reset();
    render_.FCursorRect = {};
    return;
  }
  {
    std::scoped_lock lock(render_.FRenderLocker);
    // A move-only record keeps the render's current bitmap unless it has none. The box is always
    // updated.
    if (!moveOnly || !render_.FCursorBMP) render_.FCursorBMP = cursorShape_;
    render_.FCursorRect = box;
  }
  drawnCursorBox_ = box;
  // The new box is repainted after the inner lock scope ends.
  render_.RenderIt(nullptr, box, RasterOp::kCopy, true);
}

}  // namespace qrv
