// Local entries, listings and the expansion of selections.
#include "core/filetransfer/local_files.h"

#include <filesystem>

#include "core/filetransfer/ftp_codec.h"
#include "core/filetransfer/remote_path.h"
#include "core/platform/mounted_volumes.h"

namespace qrv {
namespace {

// The error code keeps this from throwing: a path that cannot be examined counts as no link, and
// the caller's folder test alone decides.
bool IsSymbolicLink(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_symlink(std::filesystem::path(path), error);
}

// The callback sees every entry the folder yields, including devices and pipes that
// FillFileFromSearch then drops, so progress covers them too.
void Collect(const std::string& folder, std::vector<TQRVFile>& list,
             const CollectCallback& callback) {
  const auto entries = platform::ReadFolder(folder);
  // A folder that cannot be read contributes nothing and raises no error; the walk just goes on
  // with the caller's next entry.
  if (!entries) return;
  for (const platform::FolderEntry& found : *entries) {
    if (callback) callback(found, folder);
    TQRVFile entry;
    if (!FillFileFromSearch(folder, entry, found)) continue;
    list.push_back(entry);
    // The entry is appended before its folder is entered, which puts each folder right before its
    // contents: "/a/b" is followed by everything below "/a/b/" before the next entry of "/a/".
    if (entry.IsFolder() && !IsSymbolicLink(entry.FFileName)) {
      // FFileName is prefix plus name, with no trailing delimiter, so one is added to form the
      // next prefix.
      Collect(entry.FFileName + kLocalDelimiter, list, callback);
    }
  }
}

}  // namespace

bool FillFileFromSearch(std::string_view prefix, TQRVFile& entry,
                        const platform::FolderEntry& found) {
  // Devices, pipes and sockets leave the entry partly untouched only if this returns first, so
  // nothing is written to it for them.
  if (found.status.kind == platform::FileKind::kOther) return false;
  entry.FFileName = std::string(prefix) + found.name;
  entry.FModifDate = DateTime::FromTimePoint(found.status.modified);
  // Where the file system keeps no birth time the last write stands in, so the column never
  // shows 1899.
  entry.FCreateDate = DateTime::FromTimePoint(found.status.born.value_or(found.status.modified));
  // "R" comes from the owner's write bit alone and "H" from a leading dot, as in ".profile"; the
  // last two flags are always false here.
  entry.FAttr = AttributeLetters(!found.status.ownerWritable,
                                 !found.name.empty() && found.name.front() == '.', false, false);
  if (found.status.kind == platform::FileKind::kFolder) {
    entry.FItemType = kItemFolder;
    entry.FSize = 0;
  } else {
    entry.FItemType = kItemFile;
    entry.FSize = found.status.size;
  }
  return true;
}

bool LoadFileInfo(std::string_view path, TQRVFile& entry) {
  // Only "/" splits: "/home/u/a.txt" gives the prefix "/home/u/" and the name "a.txt", while
  // "/home/u/" gives an empty name and false.
  const std::size_t slash = path.rfind(kLocalDelimiter);
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty()) return false;
  const auto status = platform::QueryFileStatus(std::string(path));
  if (!status) return false;
  const std::string_view prefix =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  return FillFileFromSearch(prefix, entry, {std::string(name), *status});
}

void CollectTree(const std::string& folder, std::vector<TQRVFile>& list,
                 const CollectCallback& callback) {
  Collect(folder, list, callback);
}

bool BuildFileList(const std::vector<TQRVFile>& selection, std::vector<TQRVFile>& result,
                   const CollectCallback& callback) {
  // The selection is copied first, so the result starts with the chosen entries in their order and
  // the expansions follow.
  result = selection;
  for (const TQRVFile& entry : selection) {
    // A selected folder that is a symbolic link stays in the result but is not expanded.
    if (entry.IsFolder() && !IsSymbolicLink(entry.FFileName)) {
      CollectTree(WithTrailingDelimiter(entry.FFileName, kLocalDelimiter), result, callback);
    }
  }
  return !result.empty();
}

bool GetLogicalDriveList(std::vector<std::string>& roots) {
  roots.clear();
  for (const platform::MountedVolume& volume : platform::ListMountedVolumes()) {
    roots.push_back(volume.root);
  }
  return !roots.empty();
}

bool ListDirectory(std::string_view path, std::vector<TQRVFile>& list) {
  list.clear();
  if (path.empty() || path == kComputerPath) {
    for (const platform::MountedVolume& volume : platform::ListMountedVolumes()) {
      TQRVFile drive;
      drive.FFileName = volume.root;
      // The volume's kind is kept as its numeric value in the item type field.
      drive.FItemType = static_cast<std::int32_t>(volume.kind);
      list.push_back(drive);
    }
    return true;
  }
  // A path without its trailing delimiter is refused before any read, so a file path never yields
  // a listing.
  if (!IsPathDelimiter(path.back())) return false;
  const auto entries = platform::ReadFolder(std::string(path));
  if (!entries) return false;
  TQRVFile parent;
  // The parent entry comes first even for an empty folder, so a successful listing holds at least
  // one entry.
  parent.FFileName = std::string(kParentEntryName);
  parent.FItemType = kItemParent;
  list.push_back(parent);
  for (const platform::FolderEntry& found : *entries) {
    TQRVFile entry;
    if (FillFileFromSearch(path, entry, found)) list.push_back(entry);
  }
  return true;
}

}  // namespace qrv
