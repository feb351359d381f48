// Integers, blocks and lines on a byte stream.
#include "core/wire/wire_units.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/base/byte_order.h"
#include "core/base/error.h"

namespace qrv {
namespace {

// Bodies up to this size are sent in one write with their length, so a block costs one TCP
// segment instead of two (Nagle's algorithm is off on every session).
constexpr std::size_t kCoalesceLimit = 16 * 1024;

// A block is received in steps of this size, so a peer that announces a large block and
// sends little makes the console allocate little.
constexpr std::size_t kReceiveStep = 1024 * 1024;

}  // namespace

void SendInteger(IByteStream& stream, std::int32_t value) {
  std::array<std::uint8_t, 4> bytes;
  StoreBigEndian32(bytes.data(), static_cast<std::uint32_t>(value));
  stream.WriteAll(bytes);
}

std::int32_t ReceiveInteger(IByteStream& stream) {
  std::array<std::uint8_t, 4> bytes;
  stream.ReadExact(bytes);
  return static_cast<std::int32_t>(LoadBigEndian32(bytes.data()));
}

void SendBlock(IByteStream& stream, const ByteBuffer& buffer) {
  SendBlock(stream, buffer.Bytes());
}

void SendBlock(IByteStream& stream, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    throw Error(ErrorKind::kProtocolError, "a block of more than 2 GiB cannot be sent");
  }
  if (bytes.size() <= kCoalesceLimit) {
    std::array<std::uint8_t, 4 + kCoalesceLimit> frame;
    StoreBigEndian32(frame.data(), static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), frame.begin() + 4);
    stream.WriteAll(std::span(frame).first(4 + bytes.size()));
    return;
  }
  SendInteger(stream, static_cast<std::int32_t>(bytes.size()));
  stream.WriteAll(bytes);
}

void ReceiveBlock(IByteStream& stream, ByteBuffer& buffer, std::size_t maxLength) {
  const std::int32_t announced = ReceiveInteger(stream);
  if (announced < 0 || static_cast<std::size_t>(announced) > maxLength) {
    throw Error(ErrorKind::kProtocolError, "the server announced a block of " +
                                               std::to_string(announced) + " bytes; at most " +
                                               std::to_string(maxLength) + " are allowed here");
  }
  const auto length = static_cast<std::size_t>(announced);
  const std::size_t start = buffer.Position();
  const std::size_t oldSize = buffer.Size();
  std::size_t done = 0;
  try {
    while (done < length) {
      const std::size_t step = std::min(kReceiveStep, length - done);
      const std::size_t end = start + done + step;
      if (end > buffer.Size()) buffer.ResizeForOverwrite(end);
      stream.ReadExact({buffer.Data() + start + done, step});
      done += step;
    }
  } catch (...) {
    // Leave no unset bytes behind in the caller's buffer.
    buffer.SetSize(std::max(oldSize, start + done));
    throw;
  }
  buffer.Seek(start + length);
}

void SendLine(IByteStream& stream, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r' || byte == '\n') {
      throw Error(ErrorKind::kProtocolError, "a line to send holds a line break");
    }
    if (byte < 0x80) {
      line.push_back(static_cast<char>(byte));
    } else if (byte >= 0xC0) {
      // One "?" per UTF-16 code unit: a character beyond U+FFFF (4-byte lead) takes two.
      line.append(byte >= 0xF0 ? "??" : "?");
    }
    // Continuation bytes (0x80..0xBF) belong to the character already written.
  }
  line.append("\r\n");
  stream.WriteAll({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
}

std::string ReceiveLine(IByteStream& stream) {
  std::string line;
  for (;;) {
    std::uint8_t byte;
    stream.ReadExact({&byte, 1});
    if (byte == '\n') break;
    // One more byte than the limit is allowed for a CR that the LF will remove.
    if (line.size() > kMaxLineLength) {
      throw Error(ErrorKind::kProtocolError, "the server sent a line of more than " +
                                                 std::to_string(kMaxLineLength) + " characters");
    }
    line.push_back(byte < 0x80 ? static_cast<char>(byte) : '?');
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLineLength) {
    throw Error(ErrorKind::kProtocolError, "the server sent a line of more than " +
                                               std::to_string(kMaxLineLength) + " characters");
  }
  return line;
}

}  // namespace qrv
