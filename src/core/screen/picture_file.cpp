// PNG files through libpng's simplified interface.
#include "core/screen/picture_file.h"

#include <png.h>

#include <fstream>
#include <stdexcept>

#include "core/base/error.h"

namespace qrv {

// Each pixel word is unpacked as red in bits 16 to 23, green in bits 8 to 15 and blue in bits 0 to
// 7; the top byte is dropped. For example, 0x00FF8040 becomes the bytes FF 80 40.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap) {
  if (bitmap.IsEmpty()) throw std::invalid_argument("EncodePng: empty bitmap");
  // The width is cast to size_t before multiplying, so the product cannot overflow int. For
  // example, a 1920x1080 bitmap needs 6,220,800 bytes.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 3);
  std::size_t at = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint32_t* row = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      rgb[at++] = static_cast<std::uint8_t>(row[x] >> 16);
      rgb[at++] = static_cast<std::uint8_t>(row[x] >> 8);
      rgb[at++] = static_cast<std::uint8_t>(row[x]);
    }
  }
  // PNG_FORMAT_RGB with a row stride of 0 tells libpng that the rows in rgb are tightly packed,
  // each 3 x width bytes long.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.Width());
  image.height = static_cast<png_uint_32>(bitmap.Height());
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call passes no buffer. It only sets size to the number of bytes the encoded file
  // needs.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    throw Error(ErrorKind::kFileError, std::string("PNG: ") + image.message);
  }
  std::vector<std::uint8_t> out(size);
  // The second call writes into a buffer of exactly that size. size then holds the bytes actually
  // written, and out is trimmed to that count.
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) {
    throw Error(ErrorKind::kFileError, std::string("PNG: ") + image.message);
  }
  out.resize(size);
  return out;
}

void WritePngFile(const Bitmap& bitmap, const std::filesystem::path& path) {
  // The bitmap is encoded before the file is opened. If encoding throws, an existing file is never
  // truncated.
  const std::vector<std::uint8_t> bytes = EncodePng(bitmap);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The stream is closed before it is checked, so an error while flushing on close also counts as
  // a failed write.
  file.close();
  if (!file) throw Error(ErrorKind::kFileError, "cannot write " + path.string());
}

Bitmap ReadPngFile(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Only the header is read here: image.width and image.height become known, and the format can
  // still be chosen.
  if (!png_image_begin_read_from_file(&image, path.string().c_str())) {
    throw Error(ErrorKind::kFileError, "cannot read " + path.string() + ": " + image.message);
  }
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian machine
  // The size is checked before any memory is allocated. Both sides must be between 1 and 16384.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    // Frees what begin_read allocated, because finish_read will not run on this path.
    png_image_free(&image);
    throw Error(ErrorKind::kFileError, path.string() + ": unsupported picture size");
  }
  Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height));
  // With BGRA and the default stride, this is width x height x 4 bytes.
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    throw Error(ErrorKind::kFileError, "cannot read " + path.string() + ": " + image.message);
  }
  std::size_t at = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint32_t* row = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x, at += 4) {
      // Byte 0 is blue, 1 is green and 2 is red. The file's alpha (byte 3) is ignored, and every
      // pixel gets kOpaqueAlpha.
      row[x] = kOpaqueAlpha | std::uint32_t{bytes[at + 2]} << 16 |
               std::uint32_t{bytes[at + 1]} << 8 | bytes[at];
    }
  }
  return bitmap;
}

}  // namespace qrv
