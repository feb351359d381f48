// Private folders on POSIX systems: lstat's owner and mode bits decide.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/platform/private_folder.h"

namespace qrv::platform {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

bool IsPrivateFolder(const std::filesystem::path& folder, std::string* error) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) {
    SetError(error, folder.string() + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    SetError(error, folder.string() + " is not a folder");
    return false;
  }
  if (status.st_uid != ::geteuid()) {
    SetError(error, folder.string() + " belongs to another user");
    return false;
  }
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    SetError(error, folder.string() + " is open to other users");
    return false;
  }
  return true;
}

std::optional<std::filesystem::path> PrivateRuntimeFolder(std::string* error) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::filesystem::path folder = runtime;
    if (folder.is_absolute() && IsPrivateFolder(folder)) return folder;
  }
  std::error_code ignored;
  std::filesystem::path base = std::filesystem::temp_directory_path(ignored);
  if (base.empty()) base = "/tmp";
  const std::filesystem::path folder = base / ("quorvane-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    SetError(error, folder.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  // A folder of ours that a umask or an older run left open is narrowed; anything else
  // (a link, another user's folder) is refused.
  struct stat status {};
  if (::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
      status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    ::chmod(folder.c_str(), S_IRWXU);
  if (!IsPrivateFolder(folder, error)) return std::nullopt;
  return folder;
}

}  // namespace qrv::platform
