// Memory-stream byte buffer.
#include "core/wire/byte_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace qrv {

ByteBuffer::ByteBuffer(std::span<const std::uint8_t> bytes) {
  Write(bytes);
  Rewind();
}

ByteBuffer::ByteBuffer(std::string_view bytes) {
  WriteString(bytes);
  Rewind();
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : position_(other.position_) {
  EnsureCapacity(other.size_);
  if (other.size_ != 0) std::memcpy(data_.get(), other.data_.get(), other.size_);
  size_ = other.size_;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other) {
    Clear();
    EnsureCapacity(other.size_);
    if (other.size_ != 0) std::memcpy(data_.get(), other.data_.get(), other.size_);
    size_ = other.size_;
    position_ = other.position_;
  }
  return *this;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      position_(std::exchange(other.position_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    position_ = std::exchange(other.position_, 0);
  }
  return *this;
}

void ByteBuffer::Seek(std::size_t position) {
  if (position > size_) throw std::out_of_range("ByteBuffer::Seek beyond the end");
  position_ = position;
}

void ByteBuffer::Reserve(std::size_t capacity) {
  EnsureCapacity(capacity);
}

void ByteBuffer::SetSize(std::size_t newSize) {
  const std::size_t oldSize = size_;
  ResizeForOverwrite(newSize);
  if (newSize > oldSize) std::memset(data_.get() + oldSize, 0, newSize - oldSize);
}

void ByteBuffer::ResizeForOverwrite(std::size_t newSize) {
  EnsureCapacity(newSize);
  size_ = newSize;
  position_ = std::min(position_, size_);
}

void ByteBuffer::Write(const void* bytes, std::size_t count) {
  if (count == 0) return;
  if (count > SIZE_MAX - position_) throw std::length_error("ByteBuffer::Write overflows");
  const std::size_t end = position_ + count;
  EnsureCapacity(end);
  std::memcpy(data_.get() + position_, bytes, count);
  position_ = end;
  size_ = std::max(size_, end);
}

std::size_t ByteBuffer::Read(void* out, std::size_t count) noexcept {
  const std::size_t available = std::min(count, size_ - position_);
  if (available != 0) std::memcpy(out, data_.get() + position_, available);
  position_ += available;
  return available;
}

std::string ByteBuffer::ToString() const {
  return std::string(reinterpret_cast<const char*>(data_.get()), size_);
}

bool operator==(const ByteBuffer& a, const ByteBuffer& b) noexcept {
  return a.size_ == b.size_ &&
         (a.size_ == 0 || std::memcmp(a.data_.get(), b.data_.get(), a.size_) == 0);
}

void ByteBuffer::EnsureCapacity(std::size_t needed) {
  if (needed <= capacity_) return;
  // Grow geometrically so appending byte by byte stays linear overall.
  std::size_t newCapacity = std::max<std::size_t>(needed, capacity_ + capacity_ / 2);
  newCapacity = std::max<std::size_t>(newCapacity, 64);
  std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[newCapacity]);
  if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = newCapacity;
}

}  // namespace qrv
