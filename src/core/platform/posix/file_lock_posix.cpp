// The advisory file lock on POSIX systems: flock on a file opened for this lock alone.
#include "core/platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/base/error.h"

namespace qrv::platform {

FileLock::FileLock(const std::filesystem::path& lockFile) {
  descriptor_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor_ < 0) {
    const int error = errno;
    throw Error(ErrorKind::kFileError,
                "cannot open the lock file \"" + lockFile.string() + "\": " + std::strerror(error),
                error);
  }
  // flock locks belong to the open file, so two stores of one process exclude each other
  // as two programs do.
  while (::flock(descriptor_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(descriptor_);
    throw Error(ErrorKind::kFileError,
                "cannot lock \"" + lockFile.string() + "\": " + std::strerror(error), error);
  }
}

FileLock::~FileLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // releases the lock
}

}  // namespace qrv::platform
