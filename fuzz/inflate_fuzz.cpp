// Inflating arbitrary bytes either yields at most the limit or raises the protocol error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/error.h"
#include "core/wire/deflate_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kLimit = 256 * 1024;
  qrv::ByteBuffer plain;
  try {
    qrv::InflateBytes(std::span(data, size), plain, kLimit);
    if (plain.Size() > kLimit) std::abort();
    // What inflated must deflate and inflate back to itself.
    qrv::ByteBuffer packed, again;
    qrv::DeflateBytes(plain.Bytes(), packed);
    qrv::InflateBytes(packed.Bytes(), again, kLimit);
    if (!(again == plain)) std::abort();
  } catch (const qrv::Error& error) {
    if (error.Kind() != qrv::ErrorKind::kProtocolError) std::abort();
  }
  return 0;
}
