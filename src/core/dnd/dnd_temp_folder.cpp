// Temporary folders of drags out of the remote side.
#include "core/dnd/dnd_temp_folder.h"

#include <algorithm>
#include <system_error>

#include "core/addressbook/uid.h"
#include "core/base/error.h"
#include "core/base/log.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;

// Creates a folder owner-only, or narrows an existing real folder to owner-only. Throws.
void MakePrivateFolder(const fs::path& folder, bool mayExist) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  if (fs::is_symlink(status)) {
    throw Error(ErrorKind::kFileError, "\"" + folder.string() + "\" is a link, not a folder");
  }
  if (fs::exists(status)) {
    if (!mayExist || !fs::is_directory(status)) {
      throw Error(ErrorKind::kFileError, "\"" + folder.string() + "\" exists already");
    }
  } else if (!fs::create_directory(folder, error)) {
    throw Error(ErrorKind::kFileError,
                "cannot create \"" + folder.string() + "\": " + error.message(), error.value());
  }
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) {
    throw Error(ErrorKind::kFileError,
                "cannot restrict \"" + folder.string() + "\": " + error.message(), error.value());
  }
}

}  // namespace

std::string MakeDnDTempPath(const fs::path& dataFolder) {
  std::error_code error;
  fs::create_directories(dataFolder, error);
  const fs::path base = dataFolder / kDnDFolderName;
  MakePrivateFolder(base, true);
  const fs::path folder = base / GenerateUID();
  MakePrivateFolder(folder, false);
  return folder.string() + "/";
}

bool RemoveDnDTempPath(const fs::path& folder) {
  std::error_code error;
  // Without a trailing delimiter, so that a folder that is itself a link is removed as the
  // link rather than through it; remove_all never descends into what a link names.
  fs::path path = folder;
  if (!path.has_filename()) path = path.parent_path();
  fs::remove_all(path, error);
  if (error) {
    Log(LogLevel::kWarning,
        "cannot remove the temporary folder \"" + folder.string() + "\": " + error.message());
    return false;
  }
  return true;
}

std::vector<std::string> ListFolderEntries(const fs::path& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path().string());
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string DnDTempFolders::Make() {
  std::string folder = MakeDnDTempPath(dataFolder_);
  folders_.push_back(folder);
  return folder;
}

void DnDTempFolders::RemoveAll() {
  for (const std::string& folder : folders_)
    RemoveDnDTempPath(folder);
  folders_.clear();
}

}  // namespace qrv
