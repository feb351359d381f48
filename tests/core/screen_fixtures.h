// Small screen fixtures built field by field from the documented layouts: bitmap files,
// zlib streams (zlib itself, not the code under test) and update records.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "core/screen/rect.h"

namespace qrv {

// Rectangles in failure messages as (left,top)-(right,bottom).
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

}  // namespace qrv

namespace qrv::test {

inline void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A bitmap file: 14-byte file header, info header, masks, colour table, pixel rows padded to
// 4 bytes (bottom row first unless the height is negative).
struct BmpFields {
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: top row stored first
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;  // 0 none, 3 bit fields
  std::uint32_t headerSize = 40;  // 12 (core), 40, 52, 56, 108, 124
  std::uint32_t coloursUsed = 0;  // 0: the full table for the depth
  std::uint16_t planes = 1;
  std::vector<std::uint32_t> masks;    // after a 40-byte header, inside the larger ones
  std::vector<std::uint32_t> palette;  // 0xRRGGBB each
  // width x |height| values, top row first: colour indices (1, 4, 8 bits), 16-bit words,
  // 0xRRGGBB (24 bits) or 32-bit words.
  std::vector<std::uint32_t> pixels;
  std::optional<std::uint32_t> pixelOffset;  // default: right after the colour table and gap
  std::uint32_t gap = 0;                     // unused bytes between the tables and the rows
};

inline std::vector<std::uint8_t> PackedRow(const BmpFields& fields, int y) {
  std::vector<std::uint8_t> row;
  std::uint32_t acc = 0;
  int accBits = 0;
  for (int x = 0; x < fields.width; ++x) {
    const std::uint32_t value = fields.pixels.at(static_cast<std::size_t>(y) * fields.width + x);
    switch (fields.bits) {
      case 1:
      case 4:
      case 8:
        acc = acc << fields.bits | value;
        accBits += fields.bits;
        if (accBits == 8) {
          row.push_back(static_cast<std::uint8_t>(acc));
          acc = 0;
          accBits = 0;
        }
        break;
      case 16:
        PutLe16(row, value);
        break;
      case 24:
        row.push_back(static_cast<std::uint8_t>(value));        // blue
        row.push_back(static_cast<std::uint8_t>(value >> 8));   // green
        row.push_back(static_cast<std::uint8_t>(value >> 16));  // red
        break;
      default:
        PutLe32(row, value);
    }
  }
  if (accBits > 0) row.push_back(static_cast<std::uint8_t>(acc << (8 - accBits)));
  while (row.size() % 4 != 0)
    row.push_back(0);
  return row;
}

inline std::vector<std::uint8_t> MakeBmp(const BmpFields& fields) {
  const bool core = fields.headerSize == 12;
  const std::uint32_t rows =
      static_cast<std::uint32_t>(fields.height < 0 ? -fields.height : fields.height);
  std::vector<std::uint8_t> info;
  PutLe32(info, fields.headerSize);
  if (core) {
    PutLe16(info, static_cast<std::uint32_t>(fields.width));
    PutLe16(info, static_cast<std::uint32_t>(fields.height));
    PutLe16(info, fields.planes);
    PutLe16(info, fields.bits);
  } else {
    PutLe32(info, static_cast<std::uint32_t>(fields.width));
    PutLe32(info, static_cast<std::uint32_t>(fields.height));
    PutLe16(info, fields.planes);
    PutLe16(info, fields.bits);
    PutLe32(info, fields.compression);
    PutLe32(info, 0);  // image size: may be 0 for uncompressed rows
    PutLe32(info, 0);  // pixels per metre, x
    PutLe32(info, 0);  // and y
    PutLe32(info, fields.coloursUsed);
    PutLe32(info, 0);  // important colours
    if (fields.headerSize > 40) {
      for (std::uint32_t mask : fields.masks)
        PutLe32(info, mask);
      info.resize(fields.headerSize, 0);
    }
  }
  std::vector<std::uint8_t> tables;
  if (fields.headerSize == 40) {
    for (std::uint32_t mask : fields.masks)
      PutLe32(tables, mask);
  }
  for (std::uint32_t colour : fields.palette) {
    tables.push_back(static_cast<std::uint8_t>(colour));
    tables.push_back(static_cast<std::uint8_t>(colour >> 8));
    tables.push_back(static_cast<std::uint8_t>(colour >> 16));
    if (!core) tables.push_back(0);
  }
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < rows; ++i) {
    const int y = fields.height < 0 ? static_cast<int>(i) : static_cast<int>(rows - 1 - i);
    const std::vector<std::uint8_t> row = PackedRow(fields, y);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  tables.resize(tables.size() + fields.gap, 0);
  const std::uint32_t offset =
      fields.pixelOffset.value_or(static_cast<std::uint32_t>(14 + info.size() + tables.size()));
  std::vector<std::uint8_t> file = {'B', 'M'};
  PutLe32(file, static_cast<std::uint32_t>(14 + info.size() + tables.size() + pixels.size()));
  PutLe32(file, 0);  // reserved
  PutLe32(file, offset);
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), tables.begin(), tables.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

// A 24-bit bottom-up picture of one colour (0xRRGGBB).
inline std::vector<std::uint8_t> SolidBmp(int width, int height, std::uint32_t rgb) {
  BmpFields fields;
  fields.width = width;
  fields.height = height;
  fields.pixels.assign(static_cast<std::size_t>(width) * height, rgb);
  return MakeBmp(fields);
}

// The zlib stream (header, deflate data, Adler-32) of the bytes, made by zlib.
inline std::vector<std::uint8_t> Zlib(const std::vector<std::uint8_t>& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 6) != Z_OK)
    throw std::runtime_error("zlib compress2 failed");
  packed.resize(size);
  return packed;
}

// The fields of one update record header, in layout order.
struct RecordFields {
  std::uint8_t type = 0;
  std::int32_t id = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t serverWidth = 0, serverHeight = 0;
  std::uint32_t flags = 0;
  std::uint8_t pixelFormat = 6;
  std::uint8_t colorFormat = 0;
  std::uint8_t invert = 0;
  std::optional<std::uint32_t> dataLength;  // default: the payload's size
};

// Appends the 36-byte header (little-endian, packed) and the payload.
inline void AppendRecord(std::vector<std::uint8_t>& block, const RecordFields& r,
                         const std::vector<std::uint8_t>& payload = {}) {
  PutLe32(block, static_cast<std::uint32_t>(r.id));
  PutLe32(block, r.dataLength.value_or(static_cast<std::uint32_t>(payload.size())));
  PutLe32(block, static_cast<std::uint32_t>(r.left));
  PutLe32(block, static_cast<std::uint32_t>(r.top));
  PutLe32(block, static_cast<std::uint32_t>(r.right));
  PutLe32(block, static_cast<std::uint32_t>(r.bottom));
  PutLe16(block, r.serverWidth);
  PutLe16(block, r.serverHeight);
  PutLe32(block, r.flags);
  block.push_back(r.pixelFormat);
  block.push_back(r.colorFormat);
  block.push_back(r.type);
  block.push_back(r.invert);
  block.insert(block.end(), payload.begin(), payload.end());
}

}  // namespace qrv::test
