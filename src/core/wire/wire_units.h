// The units every session is made of: integers, blocks and lines.
//
//   integer  4 bytes, signed, most significant byte first
//   block    an integer N >= 0, then exactly N bytes
//   line     ASCII text, then CR LF (a lone LF is accepted when reading)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/wire/byte_buffer.h"
#include "core/wire/byte_stream.h"

namespace qrv {

// No block of any session may be longer; each session passes its own smaller limit where
// it knows the size it needs, so a hostile length never makes the console allocate much.
inline constexpr std::size_t kMaxBlockLength = 64 * 1024 * 1024;

// The protocol's own limit on a received line, in characters (CR LF not counted).
inline constexpr std::size_t kMaxLineLength = 16384;

void SendInteger(IByteStream& stream, std::int32_t value);
std::int32_t ReceiveInteger(IByteStream& stream);

// Sends the buffer's size, then all its bytes from the first, whatever its position.
void SendBlock(IByteStream& stream, const ByteBuffer& buffer);
void SendBlock(IByteStream& stream, std::span<const std::uint8_t> bytes);

// Reads a block and writes its bytes into the buffer at the buffer's position (callers
// clear and rewind the buffer first, and rewind it after). A length below 0 or above
// maxLength throws Error(kProtocolError) before anything is allocated; the buffer then grows
// only as the bytes really arrive.
void ReceiveBlock(IByteStream& stream, ByteBuffer& buffer, std::size_t maxLength);

// Sends the text as ASCII followed by CR LF; every UTF-16 code unit outside ASCII goes as
// "?". A text holding CR or LF would split into two lines on the wire and throws
// Error(kProtocolError) instead.
void SendLine(IByteStream& stream, std::string_view text);

// Reads up to the next LF, dropping one CR before it. Bytes outside ASCII read as "?".
// A line of more than kMaxLineLength characters throws Error(kProtocolError).
std::string ReceiveLine(IByteStream& stream);

}  // namespace qrv
