// Confining remote paths to the served folder and describing what is in it.
#include "server/backend/file_backend.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/filetransfer/ftp_codec.h"
#include "core/filetransfer/local_files.h"
#include "core/filetransfer/remote_path.h"

namespace qrv::server {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDocumentsFolder = "Documents";

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return fold(x) == fold(y);
         });
}

// The name as it is on disk when the folder holds it in another letter case, as a drive's
// names are found whatever their case; the name itself when there is no such entry.
std::string MatchCase(const fs::path& folder, const std::string& name) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(folder / name, error))) return name;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string found = entry.path().filename().string();
    if (EqualIgnoringCase(found, name)) return found;
  }
  return name;
}

}  // namespace

FileBackend::FileBackend(const fs::path& root, PathStyle style) : style_(style) {
  std::error_code error;
  root_ = fs::canonical(root, error);
  if (error || !fs::is_directory(root_, error)) {
    throw Error(ErrorKind::kFileError, "the root folder " + root.string() + " does not exist");
  }
}

std::string FileBackend::RootPath() const {
  return style_ == PathStyle::kWindows ? "C:\\" : "/";
}

std::optional<fs::path> FileBackend::Resolve(std::string_view remotePath) const {
  if (remotePath == kDocumentsPath) return root_ / kDocumentsFolder;
  const std::string root = RootPath();
  if (!StartsWithFolder(remotePath, root)) return std::nullopt;
  const auto segments = RelativeSegments(remotePath.substr(root.size()));
  if (!segments) return std::nullopt;
  fs::path local = root_;
  for (const std::string& segment : *segments) {
    if (!Presentable(segment)) return std::nullopt;
    local /= style_ == PathStyle::kWindows ? MatchCase(local, segment) : segment;
  }
  if (!Inside(local)) return std::nullopt;
  return local;
}

bool FileBackend::Inside(const fs::path& local) const {
  // Links are followed as far as they exist: the real place must still be in the root.
  std::error_code error;
  const fs::path real = fs::weakly_canonical(local, error);
  if (error) return false;
  const auto [rootEnd, realIt] =
      std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
  return rootEnd == root_.end();
}

std::string FileBackend::ToRemote(const fs::path& local) const {
  std::string remote = RootPath();
  bool first = true;
  for (const fs::path& part : local.lexically_relative(root_)) {
    if (part == ".") continue;
    if (!first) remote.push_back(Delimiter());
    remote += part.string();
    first = false;
  }
  return remote;
}

std::optional<std::string> FileBackend::Documents() const {
  const fs::path folder = root_ / kDocumentsFolder;
  std::error_code error;
  fs::create_directory(folder, error);
  if (!fs::is_directory(folder, error)) return std::nullopt;
  return ToRemote(folder);
}

bool FileBackend::Presentable(std::string_view name) const {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || c == '\\' || c == '/') return false;
    if (style_ == PathStyle::kWindows && c == ':') return false;
  }
  return true;
}

std::optional<TQRVFile> FileBackend::Describe(const fs::path& local) const {
  const std::string name = local.filename().string();
  if (!Presentable(name)) return std::nullopt;
  const auto status = platform::QueryFileStatus(local);
  if (!status) return std::nullopt;
  TQRVFile entry;
  const std::string parent = WithTrailingDelimiter(ToRemote(local.parent_path()), Delimiter());
  if (!FillFileFromSearch(parent, entry, {name, *status})) return std::nullopt;
  return entry;
}

std::optional<std::vector<TQRVFile>> FileBackend::List(const fs::path& folder) const {
  const auto found = platform::ReadFolder(folder);
  if (!found) return std::nullopt;
  const std::string prefix = WithTrailingDelimiter(ToRemote(folder), Delimiter());
  // An entry that is no link is where its folder is: only links need their way followed.
  const bool folderInside = Inside(folder);
  std::vector<TQRVFile> entries;
  for (const platform::FolderEntry& item : *found) {
    TQRVFile entry;
    // A link that leads out of the root is not shown: it could not be used anyway.
    const bool inside = item.mayBeLink ? Inside(folder / item.name) : folderInside;
    if (Presentable(item.name) && inside && FillFileFromSearch(prefix, entry, item)) {
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

}  // namespace qrv::server
