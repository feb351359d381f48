// What the file manager and the copy engine need to know of a local file or folder, and the
// one time stamp they write back: the parts of a file's status that std::filesystem cannot
// give (the birth time) or gives only in a form of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qrv::platform {

enum class FileKind { kFile, kFolder, kOther };

struct FileStatus {
  using TimePoint = std::chrono::system_clock::time_point;

  FileKind kind = FileKind::kOther;
  std::int64_t size = 0;  // bytes of a file; 0 for anything else
  TimePoint modified;
  std::optional<TimePoint> born;  // where the file system records a birth time
  bool ownerWritable = true;      // the owner's write permission bit
};

// The status of the path, following symbolic links; nullopt when it does not exist or cannot
// be looked at.
std::optional<FileStatus> QueryFileStatus(const std::filesystem::path& path);

// One entry of a folder: its name and its status (links followed).
struct FolderEntry {
  std::string name;
  FileStatus status;
  // The entry may be a symbolic link (it is one, or the folder did not say what it is).
  bool mayBeLink = true;
};

// Every entry of the folder except "." and "..", in the order the system gives them; entries
// whose status cannot be read (a dangling link, one removed meanwhile) are left out. nullopt
// when the path is not a folder that can be read.
std::optional<std::vector<FolderEntry>> ReadFolder(const std::filesystem::path& folder);

// Sets the last-write time of a file that can be opened for writing; the last-access time
// stays. False, changing nothing, for folders and for files that cannot be opened so.
bool SetLastWriteTime(const std::filesystem::path& file, FileStatus::TimePoint time);

}  // namespace qrv::platform
