// Mounted file systems from the kernel's mount table, with the drive kind read from sysfs.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/platform/mounted_volumes.h"

namespace qrv::platform {
namespace {

namespace fs = std::filesystem;

// The mount table writes blanks, tabs, line ends and backslashes in names as octal escapes.
bool IsOctalEscape(const std::string& field, std::size_t i) {
  const auto octal = [&](std::size_t at, char highest) {
    return field[at] >= '0' && field[at] <= highest;
  };
  return field[i] == '\\' && i + 3 < field.size() && octal(i + 1, '3') && octal(i + 2, '7') &&
         octal(i + 3, '7');
}

std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (IsOctalEscape(field, i)) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

bool IsOpticalType(const std::string& type) {
  return type == "iso9660" || type == "udf";
}

// Whether the block device (or the disk a partition belongs to) says it is removable.
bool IsRemovableDevice(const std::string& device) {
  std::error_code error;
  const fs::path node = fs::canonical(device, error);
  if (error) return false;
  fs::path sys = fs::path("/sys/class/block") / node.filename();
  if (fs::exists(sys / "partition", error)) sys = fs::canonical(sys, error).parent_path();
  std::ifstream removable(sys / "removable");
  int flag = 0;
  return removable >> flag && flag == 1;
}

std::string WithTrailingDelimiter(std::string path) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  return path;
}

}  // namespace

std::vector<MountedVolume> ListMountedVolumes() {
  std::vector<MountedVolume> volumes{{"/", DriveKind::kFixed}};
  std::set<std::string> seen{"/"};
  std::ifstream table("/proc/self/mounts");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    if (!(fields >> device >> mountPoint >> type)) continue;
    device = Unescape(device);
    mountPoint = Unescape(mountPoint);
    if (device.rfind("/dev/", 0) != 0) continue;  // not on a storage device
    std::error_code error;
    if (!fs::is_directory(mountPoint, error)) continue;  // a file bound over another file
    const std::string root = WithTrailingDelimiter(mountPoint);
    if (!seen.insert(root).second) continue;
    DriveKind kind = DriveKind::kFixed;
    if (IsOpticalType(type) || device.rfind("/dev/sr", 0) == 0) {
      kind = DriveKind::kOptical;
    } else if (IsRemovableDevice(device)) {
      kind = DriveKind::kRemovable;
    }
    volumes.push_back({root, kind});
  }
  return volumes;
}

}  // namespace qrv::platform
