// Reading and writing update record headers.
#include "core/screen/update_record.h"

#include "core/base/byte_order.h"

namespace qrv {

// Reads fixed offsets as little-endian whatever the host order. id and the coordinates pass
// through int32, so the bytes FF FF FF FF read back as -1.
UpdateRecordHeader ReadUpdateRecordHeader(
    std::span<const std::uint8_t, kUpdateRecordHeaderSize> in) {
  const auto signed32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(LoadLittleEndian32(&in[at]));
  };
  UpdateRecordHeader header;
  header.id = signed32(0);
  header.dataLength = LoadLittleEndian32(&in[4]);
  header.rect = {signed32(8), signed32(12), signed32(16), signed32(20)};
  // 16-bit fields, so a server side never exceeds 65535.
  header.serverWidth = LoadLittleEndian16(&in[24]);
  header.serverHeight = LoadLittleEndian16(&in[26]);
  header.flags = LoadLittleEndian32(&in[28]);
  header.pixelFormat = in[32];
  header.colorFormat = in[33];
  header.type = in[34];
  header.invert = in[35];
  return header;
}

// Mirrors the reader, writing the same offsets and casts, so writing a header and reading it back
// gives an equal header.
void WriteUpdateRecordHeader(const UpdateRecordHeader& header,
                             std::span<std::uint8_t, kUpdateRecordHeaderSize> out) {
  StoreLittleEndian32(&out[0], static_cast<std::uint32_t>(header.id));
  StoreLittleEndian32(&out[4], header.dataLength);
  StoreLittleEndian32(&out[8], static_cast<std::uint32_t>(header.rect.left));
  StoreLittleEndian32(&out[12], static_cast<std::uint32_t>(header.rect.top));
  StoreLittleEndian32(&out[16], static_cast<std::uint32_t>(header.rect.right));
  StoreLittleEndian32(&out[20], static_cast<std::uint32_t>(header.rect.bottom));
  StoreLittleEndian16(&out[24], header.serverWidth);
  StoreLittleEndian16(&out[26], header.serverHeight);
  StoreLittleEndian32(&out[28], header.flags);
  out[32] = header.pixelFormat;
  out[33] = header.colorFormat;
  out[34] = header.type;
  out[35] = header.invert;
}

// The cast does not validate the type. Types above 11 match no case and carry no payload.
bool CarriesPayload(const UpdateRecordHeader& header) noexcept {
  switch (static_cast<UpdateRecordType>(header.type)) {
    case UpdateRecordType::kPicture:
    case UpdateRecordType::kWindowPicture:
    case UpdateRecordType::kWindowPicture2:
      return true;
    case UpdateRecordType::kCursor:
      // Marker 777 or 888 means no payload, and the data length is then ignored.
      return header.serverWidth != kCursorMoveOnly && header.serverWidth != kCursorNoShape;
    default:
      return false;
  }
}

// The header is taken by value, so overwriting dataLength does not touch the caller's header, and
// the length the caller set is never used.
void AppendUpdateRecord(std::vector<std::uint8_t>& block, UpdateRecordHeader header,
                        std::span<const std::uint8_t> payload) {
  header.dataLength = static_cast<std::uint32_t>(payload.size());
  const std::size_t at = block.size();
  // Grows by exactly 36 bytes so the header can be written in place, then appends the payload.
  block.resize(at + kUpdateRecordHeaderSize);
  WriteUpdateRecordHeader(header, std::span<std::uint8_t, kUpdateRecordHeaderSize>(
                                      block.data() + at, kUpdateRecordHeaderSize));
  block.insert(block.end(), payload.begin(), payload.end());
}

}  // namespace qrv
