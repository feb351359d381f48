// The local "drives": the root folder and the file systems mounted below it, each with the
// drive kind the file manager shows.
#pragma once

#include <string>
#include <vector>

namespace qrv::platform {

// The drive kinds of the file-entry record (its item type for drive entries).
enum class DriveKind { kRemovable = 2, kFixed = 3, kOptical = 5 };

struct MountedVolume {
  std::string root;  // the mount point with a trailing delimiter: "/", "/media/usb/"
  DriveKind kind = DriveKind::kFixed;
};

// The root folder first, then every other mounted file system that lives on a storage device
// and is mounted on a folder, each mount point once. Pseudo file systems (proc, sysfs,
// cgroups, tmpfs and the like) are left out: they hold no user files.
std::vector<MountedVolume> ListMountedVolumes();

}  // namespace qrv::platform
