// File status with the birth time (statx), folder listings and last-write times on POSIX
// systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/platform/file_status.h"

namespace qrv::platform {
namespace {

using TimePoint = FileStatus::TimePoint;

// Builds a time point from a seconds-and-nanoseconds pair, cut to the time point's precision.
TimePoint ToTimePoint(std::int64_t seconds, std::uint32_t nanoseconds) {
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
      std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}

// statx relative to a folder descriptor (AT_FDCWD for a plain path), links followed.
std::optional<FileStatus> StatAt(int folderFd, const char* name) {
  struct statx st;
  // The birth time is requested, but a file system may not report it; stx_mask tells which fields
  // came back.
  const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
  if (::statx(folderFd, name, AT_STATX_SYNC_AS_STAT, mask, &st) != 0) return std::nullopt;
  FileStatus status;
  // Other types, after links are followed, keep the default kind, and only regular files get a
  // size.
  if (S_ISREG(st.stx_mode)) {
    status.kind = FileKind::kFile;
    status.size = static_cast<std::int64_t>(st.stx_size);
  } else if (S_ISDIR(st.stx_mode)) {
    status.kind = FileKind::kFolder;
  }
  status.modified = ToTimePoint(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
  if ((st.stx_mask & STATX_BTIME) != 0) {
    status.born = ToTimePoint(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
  }
  // Only the owner's write bit is tested, not whether this process may write.
  status.ownerWritable = (st.stx_mode & S_IWUSR) != 0;
  return status;
}

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

}  // namespace

std::optional<FileStatus> QueryFileStatus(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  return StatAt(AT_FDCWD, path.c_str());
}

// Returns every entry but . and .., or nullopt if the folder cannot be opened or read; an entry
// whose status fails, such as a dangling link, is left out.
std::optional<std::vector<FolderEntry>> ReadFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // fdopendir owns the descriptor from here on.
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  // On failure fdopendir has not taken the descriptor, so it is closed by hand.
  if (!dir) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  for (;;) {
    // Cleared first because readdir returns null both at the end and on error; only errno tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return std::nullopt;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (auto status = StatAt(::dirfd(dir.get()), entry->d_name)) {
      // statx followed any link, so the status describes the target; the flag marks entries that
      // are or may be links, DT_UNKNOWN coming from file systems that report no types.
      const bool mayBeLink = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
      entries.push_back({entry->d_name, *status, mayBeLink});
    }
  }
  return entries;
}

bool SetLastWriteTime(const std::filesystem::path& file, FileStatus::TimePoint time) {
  // Opening for writing is the test: folders and read-only files keep their times.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const auto since = time.time_since_epoch();
  // floor keeps the nanoseconds in [0, 1e9) for times before the epoch: -1.5 s becomes -2 s plus
  // 500000000 ns.
  auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  // UTIME_OMIT leaves the access time as it is; only the modification time is set.
  const timespec times[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())}};
  const bool ok = ::futimens(fd, times) == 0;
  ::close(fd);
  return ok;
}

}  // namespace qrv::platform
