// Whole-buffer deflate and inflate with libdeflate.
#include "core/wire/deflate_codec.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "core/base/error.h"

namespace qrv {
namespace {

// A zlib stream is never smaller than its 2-byte header, an empty final block and the
// 4-byte Adler-32.
constexpr std::size_t kMinZlibStream = 8;

// First guess of the inflated size when the caller's buffer gives none: packed screen and
// file data typically inflate 3 to 30 times.
constexpr std::size_t kInitialInflateFactor = 8;
constexpr std::size_t kMinInflateGuess = 64 * 1024;

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};

// Each thread keeps its own (de)compressor: they are not thread-safe, and allocating one per
// block would cost more than packing a small block.
libdeflate_compressor* ThreadCompressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kPackLevel));
  if (!compressor) throw std::bad_alloc();
  return compressor.get();
}

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) throw std::bad_alloc();
  return decompressor.get();
}

}  // namespace

void DeflateBytes(std::span<const std::uint8_t> plain, ByteBuffer& packed) {
  libdeflate_compressor* compressor = ThreadCompressor();
  packed.ResizeForOverwrite(libdeflate_zlib_compress_bound(compressor, plain.size()));
  const std::size_t written = libdeflate_zlib_compress(compressor, plain.data(), plain.size(),
                                                       packed.Data(), packed.Size());
  // The bound guarantees room, so 0 can only mean a broken library.
  if (written == 0) throw Error(ErrorKind::kCryptoError, "deflate failed");
  packed.ResizeForOverwrite(written);
  packed.Rewind();
}

void InflateBytes(std::span<const std::uint8_t> packed, ByteBuffer& plain,
                  std::size_t maxInflated) {
  if (packed.size() < kMinZlibStream) {
    throw Error(ErrorKind::kProtocolError, "a packed block is too short to be a zlib stream");
  }
  libdeflate_decompressor* decompressor = ThreadDecompressor();
  // Start from the buffer's own capacity: sessions reuse one buffer, so after the first
  // block the guess is usually right at once.
  std::size_t guess =
      std::max({plain.Capacity(), packed.size() * kInitialInflateFactor, kMinInflateGuess});
  guess = std::min(guess, maxInflated);
  for (;;) {
    plain.ResizeForOverwrite(guess);
    std::size_t inflated = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(
        decompressor, packed.data(), packed.size(), plain.Data(), guess, &inflated);
    if (result == LIBDEFLATE_SUCCESS) {
      plain.ResizeForOverwrite(inflated);
      plain.Rewind();
      return;
    }
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
      plain.Clear();
      throw Error(ErrorKind::kProtocolError, "a packed block is not a valid zlib stream");
    }
    if (guess >= maxInflated) {
      plain.Clear();
      throw Error(ErrorKind::kProtocolError,
                  "a packed block inflates to more than " + std::to_string(maxInflated) + " bytes");
    }
    guess = guess > maxInflated / 4 ? maxInflated : guess * 4;
  }
}

}  // namespace qrv
