// A growable byte buffer with the memory-stream semantics the protocol code relies on:
// a size, a position, reads and writes at the position, rewind and truncate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace qrv {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  // A buffer holding a copy of the bytes, positioned at its start.
  explicit ByteBuffer(std::span<const std::uint8_t> bytes);
  explicit ByteBuffer(std::string_view bytes);

  ByteBuffer(const ByteBuffer& other);
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer() = default;

  std::size_t Size() const noexcept { return size_; }
  std::size_t Position() const noexcept { return position_; }
  std::size_t Capacity() const noexcept { return capacity_; }
  bool Empty() const noexcept { return size_ == 0; }

  std::uint8_t* Data() noexcept { return data_.get(); }
  const std::uint8_t* Data() const noexcept { return data_.get(); }
  // All bytes, from the first, whatever the position.
  std::span<const std::uint8_t> Bytes() const noexcept { return {data_.get(), size_}; }
  // The bytes from the position to the end.
  std::span<const std::uint8_t> Remaining() const noexcept {
    return {data_.get() + position_, size_ - position_};
  }

  // Moves the position; a position beyond the size throws std::out_of_range.
  void Seek(std::size_t position);
  void Rewind() noexcept { position_ = 0; }
  // Size and position become 0; the storage is kept for reuse.
  void Clear() noexcept { size_ = position_ = 0; }
  void Reserve(std::size_t capacity);

  // Truncates or extends to newSize; new bytes are zero. The position is kept unless it
  // would lie beyond the new end, in which case it moves to the end.
  void SetSize(std::size_t newSize);
  // Like SetSize, but new bytes are left unset: for codecs that overwrite them at once.
  void ResizeForOverwrite(std::size_t newSize);

  // Writes at the position, extending the buffer when the write runs past its end, and
  // advances the position past the written bytes.
  void Write(const void* bytes, std::size_t count);
  void Write(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
  void WriteString(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

  // Copies up to count bytes from the position and advances; returns how many were copied.
  std::size_t Read(void* out, std::size_t count) noexcept;

  std::vector<std::uint8_t> ToVector() const { return {data_.get(), data_.get() + size_}; }
  std::string ToString() const;

  friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) noexcept;

 private:
  void EnsureCapacity(std::size_t needed);

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t position_ = 0;
};

}  // namespace qrv
