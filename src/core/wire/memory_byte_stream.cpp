// In-memory byte stream for tests of protocol code.
#include "core/wire/memory_byte_stream.h"

#include <algorithm>
#include <cstring>

#include "core/base/error.h"

namespace qrv {

void MemoryByteStream::AppendInput(std::span<const std::uint8_t> bytes) {
  input_.insert(input_.end(), bytes.begin(), bytes.end());
}

void MemoryByteStream::AppendInput(std::string_view bytes) {
  input_.insert(input_.end(), bytes.begin(), bytes.end());
}

// Loops because ReadSome may return fewer bytes (see maxChunk_). At the end of input ReadSome
// throws, and the bytes already copied stay consumed.
void MemoryByteStream::ReadExact(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size())
    done += ReadSome(out.subspan(done));
}

// An empty out returns 0 even at the end of input. Example: 10 bytes left, a 16-byte out and
// maxChunk_ 4 give 4.
std::size_t MemoryByteStream::ReadSome(std::span<std::uint8_t> out) {
  if (out.empty()) return 0;
  if (readPosition_ == input_.size()) {
    throw Error(ErrorKind::kConnectionClosed, "the server closed the connection");
  }
  std::size_t take = std::min(out.size(), input_.size() - readPosition_);
  if (maxChunk_ != 0) take = std::min(take, maxChunk_);
  std::memcpy(out.data(), input_.data() + readPosition_, take);
  readPosition_ += take;
  return take;
}

// Writes are appended to output_ and cannot fail.
void MemoryByteStream::WriteAll(std::span<const std::uint8_t> bytes) {
  output_.insert(output_.end(), bytes.begin(), bytes.end());
}

}  // namespace qrv
