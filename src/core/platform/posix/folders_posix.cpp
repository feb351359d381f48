// The per-user data folder and the running executable's folder on POSIX systems.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "core/platform/folders.h"

namespace qrv::platform {
namespace {

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // No HOME (a service started without one): ask the user database.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> storage(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, storage.data(), storage.size(), &result) == 0 &&
      result != nullptr && result->pw_dir != nullptr && *result->pw_dir != '\0') {
    return result->pw_dir;
  }
  return {};
}

}  // namespace

std::filesystem::path UserDataHome() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* value = std::getenv("XDG_DATA_HOME"); value != nullptr && *value == '/') {
    return value;
  }
  const std::filesystem::path home = HomeFolder();
  if (home.empty()) return {};
  return home / ".local" / "share";
}

std::optional<std::filesystem::path> RunningExecutableFolder() {
  std::error_code error;
  // Linux, and the BSDs that mount a Linux-compatible /proc.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) return std::nullopt;
  return executable.parent_path();
}

}  // namespace qrv::platform
