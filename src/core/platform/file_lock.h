// An advisory lock that cooperating programs take on a lock file of their own before they
// read, change and replace a shared file, so that two programs' read-modify-write cycles on
// that file never interleave (the file itself is replaced by a rename, so it cannot carry
// the lock).
#pragma once

#include <filesystem>

namespace qrv::platform {

class FileLock {
 public:
  // Opens the lock file (created readable by its owner only) and waits until this program
  // holds the lock. Throws Error(kFileError) when the file cannot be opened or locked.
  explicit FileLock(const std::filesystem::path& lockFile);
  // Releases the lock.
  ~FileLock();

  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int descriptor_ = -1;
};

}  // namespace qrv::platform
