// The update record: a 36-byte little-endian header, optionally followed by a payload. An
// update block holds records back to back, with no count and no padding. The console reads
// records with these functions and the server peer writes them with the same ones.
//
//   offset size field
//    0     4   id            signed: the remote window (cache records), the standard cursor
//                            number (cursor records)
//    4     4   data length   payload bytes after the header (pictures, cursor shapes)
//    8    16   left, top, right, bottom   signed; right and bottom exclusive
//   24     2   server width  the server's screen width; the marker of a cursor record
//   26     2   server height
//   28     4   flags         the session flags (pictures); the cursor box size (cursors)
//   32     1   pixel format  of bitmaps made from this record
//   33     1   colour format the server's colour format (reset records)
//   34     1   type          0 to 11; higher types are skipped (header only)
//   35     1   invert        non-zero: XOR the picture onto the screen instead of copying
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/screen/rect.h"

namespace qrv {

inline constexpr std::size_t kUpdateRecordHeaderSize = 36;

enum class UpdateRecordType : std::uint8_t {
  kPicture = 0,         // payload: a zlib stream holding a bitmap file
  kWindowCreated = 1,   // a cache entry, saving the background under it
  kWindowMoved = 2,     // move or resize a cached window
  kWindowHidden = 3,    // restore the background, keep the entry
  kWindowClosed = 4,    // restore the background, drop the entry
  kWindowShown = 5,     // draw a cached window's picture
  kWindowPicture = 6,   // a picture, also copied into a cached window's picture
  kWindowPicture2 = 7,  // the same as 6
  kReset = 8,           // empty the cache; a new screen size or colour format
  kWindowRect = 9,      // a cached window's new rectangle, nothing drawn
  kCursor = 10,         // cursor shape, position and standard cursor
  kClear = 11,          // clear the remote picture
};
inline constexpr std::uint8_t kLastUpdateRecordType = 11;

// Markers in the server-width field of a cursor record; any other value means the record
// carries a new shape (an uncompressed bitmap file).
inline constexpr std::uint16_t kCursorMoveOnly = 777;
inline constexpr std::uint16_t kCursorNoShape = 888;

struct UpdateRecordHeader {
  std::int32_t id = 0;
  std::uint32_t dataLength = 0;
  Rect rect;
  std::uint16_t serverWidth = 0;
  std::uint16_t serverHeight = 0;
  std::uint32_t flags = 0;
  std::uint8_t pixelFormat = 0;
  std::uint8_t colorFormat = 0;
  std::uint8_t type = 0;
  std::uint8_t invert = 0;

  friend bool operator==(const UpdateRecordHeader&, const UpdateRecordHeader&) = default;
};

UpdateRecordHeader ReadUpdateRecordHeader(
    std::span<const std::uint8_t, kUpdateRecordHeaderSize> in);
void WriteUpdateRecordHeader(const UpdateRecordHeader& header,
                             std::span<std::uint8_t, kUpdateRecordHeaderSize> out);

// Whether a record of this header is followed by data-length payload bytes: pictures (0, 6,
// 7) always, cursor records unless their marker says they carry no shape. Every other type
// carries none and its data length is not skipped.
bool CarriesPayload(const UpdateRecordHeader& header) noexcept;

// Appends a record to a block: the header with its data length set to the payload's size,
// then the payload.
void AppendUpdateRecord(std::vector<std::uint8_t>& block, UpdateRecordHeader header,
                        std::span<const std::uint8_t> payload = {});

}  // namespace qrv
