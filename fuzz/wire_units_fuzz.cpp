// Feeds arbitrary bytes to the receiving side of integers, lines and blocks: only the
// protocol's own errors may come out, and no block may exceed its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/error.h"
#include "core/wire/memory_byte_stream.h"
#include "core/wire/wire_units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the chunking, so fragmented reads get exercised too.
  qrv::MemoryByteStream stream(std::span(data + 1, size - 1));
  stream.SetMaxChunk(data[0] % 8);
  constexpr std::size_t kLimit = 1024;
  try {
    for (;;) {
      switch (qrv::ReceiveInteger(stream) & 3) {
        case 0:
          if (qrv::ReceiveLine(stream).size() > qrv::kMaxLineLength) std::abort();
          break;
        case 1: {
          qrv::ByteBuffer block;
          qrv::ReceiveBlock(stream, block, kLimit);
          if (block.Size() > kLimit) std::abort();
          break;
        }
        default:
          break;
      }
    }
  } catch (const qrv::Error&) {
    // The end of the input or a protocol error: both are expected.
  }
  return 0;
}
