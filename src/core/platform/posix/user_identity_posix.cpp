// The user and computer names on POSIX systems.
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "core/platform/user_identity.h"

namespace qrv::platform {

std::string LocalUserName() {
  // sysconf returns -1 when the system sets no size, so a 16384-byte buffer is used instead.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Looks up the effective user; a failed look-up and a user id with no entry both give an empty
  // name.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return {};
  }
  return found->pw_name ? std::string(found->pw_name) : std::string();
}

std::string LocalComputerName() {
  std::array<char, 256> name{};
  // Passing one byte less than the array keeps its last zeroed byte as a terminator, even when a
  // name too long for the buffer is cut without one.
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return std::string(name.data());
}

}  // namespace qrv::platform
