// An open local file with reads and writes at given positions: what a transfer needs to read
// a source chunk by chunk, and to resume, overwrite and cut a target in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace qrv::platform {

class LocalFile {
 public:
  enum class Mode {
    kRead,            // an existing file, for reading
    kReadWrite,       // an existing file, for reading and writing; nothing is cut
    kReadWriteCreate  // the same, created (empty) when missing
  };

  LocalFile() = default;
  ~LocalFile() { Close(); }
  LocalFile(LocalFile&& other) noexcept;
  LocalFile& operator=(LocalFile&& other) noexcept;
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;

  // False (the object stays closed) when the file cannot be opened so; a folder is never
  // opened. errno-style detail is in LastError().
  [[nodiscard]] bool Open(const std::filesystem::path& path, Mode mode);
  bool IsOpen() const noexcept { return fd_ >= 0; }
  void Close() noexcept;

  // The current size; -1 on failure.
  std::int64_t Size() const noexcept;
  // Reads up to out.size() bytes at the position; fewer only at the end of the file. -1 on
  // failure.
  std::int64_t ReadAt(std::int64_t position, std::span<std::uint8_t> out) const noexcept;
  // Writes all bytes at the position. False on failure (a full disk).
  [[nodiscard]] bool WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) noexcept;
  // Cuts (or extends with zeros) the file to the size.
  [[nodiscard]] bool Truncate(std::int64_t size) noexcept;

  int LastError() const noexcept { return lastError_; }

 private:
  int fd_ = -1;
  mutable int lastError_ = 0;
};

}  // namespace qrv::platform
