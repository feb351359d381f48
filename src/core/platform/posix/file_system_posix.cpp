// Owner-only folders and atomic file replacement on POSIX systems.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/error.h"
#include "core/platform/file_system.h"

namespace qrv::platform {
namespace {

[[noreturn]] void ThrowFileError(const std::string& what, const std::filesystem::path& path,
                                 int osError) {
  throw Error(ErrorKind::kFileError, what + " \"" + path.string() + "\": " + std::strerror(osError),
              osError);
}

// Closes the descriptor when the scope ends, unless it was closed by hand.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const noexcept { return fd_; }
  // Closes now and reports the close error: on some file systems (NFS) a write error shows
  // only here.
  int Close() noexcept {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Flushes the folder's entry list, so that the rename survives a power loss.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // best effort: the file itself is already on the disk
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void EnsureFolderExists(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return;
  // Create from the outermost missing folder inwards, each one owner-only.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path current = folder; !current.empty(); current = current.parent_path()) {
    if (std::filesystem::exists(current, error)) break;
    missing.push_back(current);
    if (current == current.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), S_IRWXU) != 0 && errno != EEXIST) {
      ThrowFileError("cannot create the folder", *it, errno);
    }
  }
  if (!std::filesystem::is_directory(folder, error)) {
    ThrowFileError("not a folder", folder, error ? error.value() : ENOTDIR);
  }
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // A hidden name in the same folder, so the rename never crosses file systems.
  std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  // mkstemp opens with mode 0600 whatever the umask allows beyond it.
  Descriptor fd(::mkstemp(pattern.data()));
  if (fd.Get() < 0) ThrowFileError("cannot create a temporary file for", path, errno);
  const std::filesystem::path temporary = pattern;

  int error = WriteAll(fd.Get(), bytes);
  if (error == 0 && ::fsync(fd.Get()) != 0) error = errno;
  const int closeError = fd.Close();
  if (error == 0) error = closeError;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    ThrowFileError("cannot write", path, error);
  }
  SyncFolder(folder);
}

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     int* error) {
  auto fail = [error](int code) {
    if (error != nullptr) *error = code;
    return false;
  };
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only a file system (or kernel) without the flag falls back to the check below.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return fail(errno);
#endif
  struct stat target {};
  if (::lstat(to.c_str(), &target) == 0) return fail(EEXIST);
  if (errno != ENOENT) return fail(errno);
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno);
  return true;
}

}  // namespace qrv::platform
