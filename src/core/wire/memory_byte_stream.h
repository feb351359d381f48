// An in-memory byte stream: reads come from a prepared input, writes are collected. Tests
// feed protocol code whole, fragmented and hostile input through it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/wire/byte_stream.h"

namespace qrv {

class MemoryByteStream final : public IByteStream {
 public:
  MemoryByteStream() = default;
  explicit MemoryByteStream(std::span<const std::uint8_t> input)
      : input_(input.begin(), input.end()) {}
  explicit MemoryByteStream(std::string_view input) : input_(input.begin(), input.end()) {}

  // Hands out at most this many bytes per read call, to exercise code that must cope with
  // data arriving in pieces (0: no limit).
  void SetMaxChunk(std::size_t maxChunk) { maxChunk_ = maxChunk; }
  void AppendInput(std::span<const std::uint8_t> bytes);
  void AppendInput(std::string_view bytes);

  // Reading past the end of the input throws Error(kConnectionClosed), like a peer that
  // closed the connection.
  void ReadExact(std::span<std::uint8_t> out) override;
  std::size_t ReadSome(std::span<std::uint8_t> out) override;
  void WriteAll(std::span<const std::uint8_t> bytes) override;

  const std::vector<std::uint8_t>& Output() const noexcept { return output_; }
  void ClearOutput() noexcept { output_.clear(); }
  std::size_t UnreadInput() const noexcept { return input_.size() - readPosition_; }

 private:
  std::vector<std::uint8_t> input_;
  std::size_t readPosition_ = 0;
  std::size_t maxChunk_ = 0;
  std::vector<std::uint8_t> output_;
};

}  // namespace qrv
