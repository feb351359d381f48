// Reading and writing Windows bitmap files.
#include "core/screen/bitmap_file.h"

#include <bit>
#include <stdexcept>
#include <string>

#include "core/base/byte_order.h"
#include "core/base/error.h"
#include "core/screen/bitmap_rows.h"

namespace qrv {
namespace {

// The file header: "BM", the file size at offset 2 and the offset of the pixel rows at offset 10.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;  // the old form: 16-bit sizes, 3-byte colours
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kMasksSize = 12;  // red, green and blue masks after a 40-byte header
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitFields = 3;

constexpr std::uint32_t kRed555 = 0x7C00, kGreen555 = 0x03E0, kBlue555 = 0x001F;
constexpr std::uint32_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;

// Every malformed file ends here as a protocol error prefixed "bitmap file: ".
[[noreturn]] void Reject(const std::string& what) {
  throw Error(ErrorKind::kProtocolError, "bitmap file: " + what);
}

// Only these info header sizes are accepted; any other size is rejected before its fields are
// read.
bool IsKnownInfoHeaderSize(std::uint32_t size) {
  return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 ||
         size == 108 || size == 124;
}

// Shifting out the trailing zeros leaves a run of ones only when the mask is contiguous, and
// adding 1 to such a run shares no bit with it. For example 0x07E0 becomes 0x3F, and 0x3F & 0x40
// is 0. But 0x0500 becomes 0x5, and 0x5 & 0x6 is 4, so it fails. A mask of 0 is refused first,
// because countr_zero(0) is 32 and shifting by 32 is undefined.
bool IsContiguous(std::uint32_t mask) {
  if (mask == 0) return false;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

void CheckMasks(const BitmapFileView& view) {
  const std::uint32_t masks[] = {view.redMask, view.greenMask, view.blueMask};
  for (const std::uint32_t mask : masks) {
    if (!IsContiguous(mask)) Reject("a colour mask is empty or not contiguous");
    // In a 16-bit pixel a mask above bit 15 would select bits the pixel does not have.
    if (view.bitsPerPixel == 16 && mask > 0xFFFF) Reject("a colour mask is wider than the pixel");
  }
  if ((masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0)
    Reject("colour masks overlap");
}

}  // namespace

PixelFormat BitmapFileView::Format() const noexcept {
  switch (bitsPerPixel) {
    case 1:
      return PixelFormat::k1Bit;
    case 4:
      return PixelFormat::k4Bit;
    case 8:
      return PixelFormat::k8Bit;
    case 16:
      // Only exactly 5-5-5 masks count as 15-bit; 5-6-5 and any other valid 16-bit masks report
      // 16-bit.
      return redMask == kRed555 && greenMask == kGreen555 && blueMask == kBlue555
                 ? PixelFormat::k15Bit
                 : PixelFormat::k16Bit;
    case 24:
      return PixelFormat::k24Bit;
    default:
      return PixelFormat::k32Bit;
  }
}

BitmapFileView ParseBitmapFile(std::span<const std::uint8_t> file, const BitmapLimits& limits) {
  // 26 bytes cover the signature, the pixel offset at 10 and the header size at 14..17 read next,
  // so those reads stay inside the file.
  if (file.size() < kFileHeaderSize + kCoreHeaderSize) Reject("too short for its headers");
  if (file[0] != 'B' || file[1] != 'M') Reject("no \"BM\" signature");
  const std::uint32_t pixelOffset = LoadLittleEndian32(&file[10]);
  const std::uint32_t headerSize = LoadLittleEndian32(&file[14]);
  if (!IsKnownInfoHeaderSize(headerSize))
    Reject("unknown info header size " + std::to_string(headerSize));
  // file.size() is at least 26 here, so the subtraction cannot wrap.
  if (file.size() - kFileHeaderSize < headerSize) Reject("the info header is cut short");
  const std::uint8_t* info = &file[kFileHeaderSize];
  const bool core = headerSize == kCoreHeaderSize;

  std::int64_t width = 0, height = 0;
  unsigned planes = 0, bits = 0;
  std::uint32_t compression = kCompressionNone, coloursUsed = 0;
  if (core) {
    // The old header has unsigned 16-bit sides, so it is never top-down and has no compression or
    // colour count fields.
    width = LoadLittleEndian16(info + 4);
    height = LoadLittleEndian16(info + 6);
    planes = LoadLittleEndian16(info + 8);
    bits = LoadLittleEndian16(info + 10);
  } else {
    // Sides are signed 32-bit; a negative height marks rows stored top to bottom.
    width = static_cast<std::int32_t>(LoadLittleEndian32(info + 4));
    height = static_cast<std::int32_t>(LoadLittleEndian32(info + 8));
    planes = LoadLittleEndian16(info + 12);
    bits = LoadLittleEndian16(info + 14);
    compression = LoadLittleEndian32(info + 16);
    coloursUsed = LoadLittleEndian32(info + 32);
  }
  if (planes != 1) Reject("planes must be 1");
  // 16 and 32 bits need the longer headers; the old form allows only 1, 4, 8 and 24.
  const bool knownDepth =
      bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
  if (!knownDepth) Reject("unsupported depth of " + std::to_string(bits) + " bits");
  // Bit-field compression is accepted only for 16- and 32-bit pixels; every other compression is
  // rejected.
  if (compression != kCompressionNone &&
      !(compression == kCompressionBitFields && (bits == 16 || bits == 32)))
    Reject("unsupported compression " + std::to_string(compression));

  BitmapFileView view;
  view.topDown = height < 0;
  // The int64 keeps the negation of the smallest int32 height from overflowing.
  if (height < 0) height = -height;
  if (width <= 0 || height == 0) Reject("empty picture");
  // Both sides fit in 31 bits here, so their product in uint64 cannot overflow.
  if (width > limits.maxWidth || height > limits.maxHeight ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > limits.maxPixels)
    Reject(std::to_string(width) + " x " + std::to_string(height) + " pixels is too large");
  view.width = static_cast<int>(width);
  view.height = static_cast<int>(height);
  view.bitsPerPixel = static_cast<int>(bits);

  std::size_t position = kFileHeaderSize + headerSize;
  if (compression == kCompressionBitFields) {
    // Headers of 52 bytes and more hold the three masks at offset 40 inside them. After a 40-byte
    // header they follow it as 12 extra bytes, which also moves the palette and pixel positions.
    const std::uint8_t* masks = info + kInfoHeaderSize;  // inside headers of 52 bytes and more
    if (headerSize == kInfoHeaderSize) {
      if (file.size() - position < kMasksSize) Reject("the colour masks are cut short");
      masks = &file[position];
      position += kMasksSize;
    }
    view.redMask = LoadLittleEndian32(masks);
    view.greenMask = LoadLittleEndian32(masks + 4);
    view.blueMask = LoadLittleEndian32(masks + 8);
    CheckMasks(view);
  } else if (bits == 16) {
    view.redMask = kRed555;
    view.greenMask = kGreen555;
    view.blueMask = kBlue555;
  } else if (bits == 32) {
    view.redMask = 0xFF0000;
    view.greenMask = 0xFF00;
    view.blueMask = 0xFF;
  }

  if (bits <= 8) {
    const std::uint32_t full = 1u << bits;
    // A colour count of 0, and every old-form header, means the full table. For example 8 bits
    // gives 256 entries of 4 bytes, 1024 bytes.
    const std::uint32_t entries = (core || coloursUsed == 0) ? full : coloursUsed;
    if (entries > full) Reject("a colour table of " + std::to_string(entries) + " entries");
    const std::size_t entrySize = core ? 3 : 4;  // blue, green, red (, unused)
    // Dividing the bytes left instead of multiplying entries by entry size keeps the check free of
    // overflow.
    if ((file.size() - position) / entrySize < entries) Reject("the colour table is cut short");
    // Indices beyond the stored entries read as black.
    view.palette.fill(kBlack);
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint8_t* entry = &file[position + i * entrySize];
      view.palette[i] = OpaqueRgb(entry[2], entry[1], entry[0]);
    }
    position += entries * entrySize;
  }

  // The pixels may not start inside the headers, masks or palette, nor past the end of the file.
  if (pixelOffset < position || pixelOffset > file.size())
    Reject("the pixel offset " + std::to_string(pixelOffset) + " lies outside the pixel area");
  // Each row is padded to a multiple of 4 bytes. For example 3 pixels of 24 bits are 72 bits, and
  // (72 + 31) / 32 * 4 is 12 bytes, 9 used and 3 padding.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // stride is at least 4 since width and bits are positive, and dividing avoids overflowing stride
  // times height.
  if ((file.size() - pixelOffset) / stride < static_cast<std::uint64_t>(height))
    Reject("the pixel rows are cut short");
  view.stride = static_cast<std::size_t>(stride);
  // The view points into the caller's bytes, so the file must stay alive as long as the view is
  // used.
  view.pixels = &file[pixelOffset];
  return view;
}

Bitmap LoadBitmapFile(std::span<const std::uint8_t> file, const BitmapLimits& limits) {
  const BitmapFileView view = ParseBitmapFile(file, limits);
  Bitmap bitmap(view.width, view.height);
  DrawBitmapFile(view, bitmap, 0, 0, RasterOp::kCopy);
  // Set after drawing so the bitmap records the depth the file was stored in.
  bitmap.SetFormat(view.Format());
  return bitmap;
}

std::vector<std::uint8_t> WriteBitmapFile(const Bitmap& bitmap, int bitsPerPixel) {
  if (bitsPerPixel != 15 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    throw std::invalid_argument("WriteBitmapFile: no " + std::to_string(bitsPerPixel) +
                                "-bit form");
  if (bitmap.IsEmpty()) throw std::invalid_argument("WriteBitmapFile: empty bitmap");
  // The 15-bit form is stored as 16-bit pixels without bit fields, which a reader takes as 5-5-5.
  // The 16-bit form adds 5-6-5 masks after the header.
  const unsigned storedBits = bitsPerPixel == 15 ? 16 : static_cast<unsigned>(bitsPerPixel);
  const bool bitFields = bitsPerPixel == 16;
  // Rows are padded to 4 bytes. For example 3 pixels at 16 bits are 48 bits, giving (48 + 31) / 32
  // * 4 = 8 bytes.
  const std::size_t stride = (static_cast<std::size_t>(bitmap.Width()) * storedBits + 31) / 32 * 4;
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize + (bitFields ? kMasksSize : 0);
  const std::size_t imageSize = stride * static_cast<std::size_t>(bitmap.Height());
  // Zero-filling leaves the reserved fields, the row padding and the header fields not set below
  // at 0.
  std::vector<std::uint8_t> file(offset + imageSize, 0);

  std::uint8_t* out = file.data();
  out[0] = 'B';
  out[1] = 'M';
  StoreLittleEndian32(out + 2, static_cast<std::uint32_t>(file.size()));
  StoreLittleEndian32(out + 10, static_cast<std::uint32_t>(offset));
  std::uint8_t* info = out + kFileHeaderSize;
  StoreLittleEndian32(info, kInfoHeaderSize);
  StoreLittleEndian32(info + 4, static_cast<std::uint32_t>(bitmap.Width()));
  // A positive height means bottom-up rows, which is why row y is written at Height - 1 - y.
  StoreLittleEndian32(info + 8, static_cast<std::uint32_t>(bitmap.Height()));
  StoreLittleEndian16(info + 12, 1);
  StoreLittleEndian16(info + 14, static_cast<std::uint16_t>(storedBits));
  StoreLittleEndian32(info + 16, bitFields ? kCompressionBitFields : kCompressionNone);
  StoreLittleEndian32(info + 20, static_cast<std::uint32_t>(imageSize));
  if (bitFields) {
    // Written at offset 40, directly after the header, where the reader looks for them after a
    // 40-byte header and where offset already counts their 12 bytes.
    StoreLittleEndian32(info + 40, kRed565);
    StoreLittleEndian32(info + 44, kGreen565);
    StoreLittleEndian32(info + 48, kBlue565);
  }

  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint32_t* in = bitmap.Row(y);
    std::uint8_t* row = out + offset + stride * static_cast<std::size_t>(bitmap.Height() - 1 - y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t r = (in[x] >> 16) & 0xFF, g = (in[x] >> 8) & 0xFF, b = in[x] & 0xFF;
      switch (bitsPerPixel) {
        case 15:
          // Keeps the top 5 bits of each colour. For example r 255, g 128, b 0 gives (31 << 10) |
          // (16 << 5) = 0x7E00.
          StoreLittleEndian16(row + 2 * x,
                              static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
          break;
        case 16:
          // Green keeps 6 bits. The same pixel gives (31 << 11) | (32 << 5) = 0xFC00.
          StoreLittleEndian16(row + 2 * x,
                              static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3));
          break;
        case 24:
          // Stored as blue, green, red.
          row[3 * x] = static_cast<std::uint8_t>(b);
          row[3 * x + 1] = static_cast<std::uint8_t>(g);
          row[3 * x + 2] = static_cast<std::uint8_t>(r);
          break;
        default:
          // The alpha byte is cleared, so each pixel is stored as blue, green, red, 0.
          StoreLittleEndian32(row + 4 * x, in[x] & 0x00FFFFFF);
      }
    }
  }
  return file;
}

}  // namespace qrv
