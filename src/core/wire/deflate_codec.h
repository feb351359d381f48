// Whole-buffer deflate and inflate of zlib streams (header, deflate data, Adler-32) with
// libdeflate, which reads and writes the same streams several times faster than zlib; zlib
// itself stays for the streaming cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/wire/byte_buffer.h"

namespace qrv {

// The compression level of every packed block: the fastest.
inline constexpr int kPackLevel = 1;

// Replaces `packed` with the zlib stream of `plain`, positioned at its start.
void DeflateBytes(std::span<const std::uint8_t> plain, ByteBuffer& packed);

// Replaces `plain` with the inflated bytes of a zlib stream, positioned at its start. Throws
// Error(kProtocolError) when the stream is damaged or would inflate to more than
// maxInflated bytes; the buffer grows in steps and never past that limit.
void InflateBytes(std::span<const std::uint8_t> packed, ByteBuffer& plain, std::size_t maxInflated);

}  // namespace qrv
