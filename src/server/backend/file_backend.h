// The server peer's files: a real folder given by --root, presented to the console as the
// drive "C:\" (as Windows servers present their drives) or as "/". Every path a console
// names is confined to that folder by the same rules the console applies to a server's
// paths; a path that leaves it, or passes through a link that leaves it, is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/filetransfer/file_entry.h"

namespace qrv::server {

enum class PathStyle {
  kWindows,  // the root is "C:\", paths use "\"
  kPosix,    // the root is "/", paths use "/"
};

class FileBackend {
 public:
  // The folder must exist; throws Error(kFileError) otherwise.
  FileBackend(const std::filesystem::path& root, PathStyle style);

  PathStyle Style() const noexcept { return style_; }
  char Delimiter() const noexcept { return style_ == PathStyle::kWindows ? '\\' : '/'; }
  // "C:\" or "/".
  std::string RootPath() const;
  const std::filesystem::path& LocalRoot() const noexcept { return root_; }

  // The local path of a remote one; nullopt when the path does not lie inside the root. A
  // trailing delimiter is allowed. ":DOCUMENTS:" is the folder "Documents" in the root.
  std::optional<std::filesystem::path> Resolve(std::string_view remotePath) const;
  // The remote path of a local path inside the root (no trailing delimiter, except the root).
  std::string ToRemote(const std::filesystem::path& local) const;
  // The remote path of the documents folder, which is created when missing.
  std::optional<std::string> Documents() const;

  // Whether a name found on disk can be written in the remote syntax (no delimiter of that
  // syntax, no ":" on a drive, no control characters that would split a list line).
  bool Presentable(std::string_view name) const;

  // The entry of a local path inside the root, with its remote path; nullopt for a path
  // that is missing, not presentable, or neither a file nor a folder.
  std::optional<TQRVFile> Describe(const std::filesystem::path& local) const;
  // The entries of a folder with their remote paths (the parent entry not included).
  std::optional<std::vector<TQRVFile>> List(const std::filesystem::path& folder) const;

 private:
  bool Inside(const std::filesystem::path& local) const;

  std::filesystem::path root_;  // canonical
  PathStyle style_;
};

}  // namespace qrv::server
