// Local files with positional reads and writes on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/platform/local_file.h"

namespace qrv::platform {

// The moved-from object gets -1, so its Close does nothing.
LocalFile::LocalFile(LocalFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), lastError_(other.lastError_) {}

LocalFile& LocalFile::operator=(LocalFile&& other) noexcept {
  if (this != &other) {
    // The file held before is closed first; the self-move check keeps it from closing the
    // descriptor it would then keep.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    lastError_ = other.lastError_;
  }
  return *this;
}

// Any file held before is closed even if this open fails, and lastError_ keeps the errno; a
// created file asks for 0666, narrowed by the umask.
bool LocalFile::Open(const std::filesystem::path& path, Mode mode) {
  Close();
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case Mode::kRead:
      flags |= O_RDONLY;
      break;
    case Mode::kReadWrite:
      flags |= O_RDWR;
      break;
    case Mode::kReadWriteCreate:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  // Non-blocking, so that opening a FIFO that is named like a file cannot hang the session.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
  if (fd < 0) {
    lastError_ = errno;
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    lastError_ = errno;
    ::close(fd);
    return false;
  }
  // Only regular files are accepted: a folder fails with EISDIR, a FIFO or device with EINVAL.
  if (!S_ISREG(st.st_mode)) {
    lastError_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // O_NONBLOCK is cleared on the line above, so later reads and writes block normally.
  fd_ = fd;
  return true;
}

void LocalFile::Close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Returns -1 with EBADF when no file is open.
std::int64_t LocalFile::Size() const noexcept {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    lastError_ = fd_ < 0 ? EBADF : errno;
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}

// Loops over short reads and stops at end of file, returning the bytes read: 20 bytes asked at
// position 90 of a 100-byte file give 10; -1 on error.
std::int64_t LocalFile::ReadAt(std::int64_t position, std::span<std::uint8_t> out) const noexcept {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      lastError_ = errno;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

// Writes until every byte is out, each pwrite at the position plus what is already done; the
// file's own offset is not used.
bool LocalFile::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                 static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    if (written < 0) {
      if (errno == EINTR) continue;
      lastError_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Shrinks or extends the file; an extended part reads as zeros.
bool LocalFile::Truncate(std::int64_t size) noexcept {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    lastError_ = errno;
    return false;
  }
  return true;
}

}  // namespace qrv::platform
