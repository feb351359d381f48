// Choosing the data and program folders: the rules shared by every platform.
#include "core/platform/folders.h"

#include <cstdlib>
#include <system_error>

#include "core/base/error.h"

namespace qrv::platform {

// Takes the first source that is not empty, so an override of "" falls through like an unset one.
// Only the per-user folder gets kDataFolderName appended: "/home/a/.local/share" gives
// "/home/a/.local/share/Quorvane Files".
std::filesystem::path ChooseDataFolder(const DataFolderSources& sources) {
  if (!sources.override.empty()) return sources.override;
  if (!sources.quorvaneDataDir.empty()) return sources.quorvaneDataDir;
  if (!sources.userDataHome.empty()) return sources.userDataHome / kDataFolderName;
  throw Error(ErrorKind::kFileError,
              "cannot find a data folder: set QUORVANE_DATA_DIR or pass --data-dir");
}

std::filesystem::path DataFolder(const std::optional<std::filesystem::path>& override) {
  DataFolderSources sources;
  if (override) sources.override = *override;
  if (const char* value = std::getenv("QUORVANE_DATA_DIR")) sources.quorvaneDataDir = value;
  // The per-user folder is asked for only when neither earlier source is set, so a missing home
  // folder does not matter once an override or the variable is given. A variable that is set but
  // empty counts as unset.
  if (sources.override.empty() && sources.quorvaneDataDir.empty()) {
    sources.userDataHome = UserDataHome();
  }
  return ChooseDataFolder(sources);
}

std::filesystem::path ChooseProgramFolder(const std::optional<std::filesystem::path>& override,
                                          const std::filesystem::path& executableFolder) {
  if (override && !override->empty()) return *override;
  // An executable in "/usr/bin" gives "/usr/share/quorvane".
  const std::filesystem::path installed = executableFolder.parent_path() / "share" / "quorvane";
  std::error_code error;
  // That folder is used only when the executable's folder is named exactly "bin" and the folder
  // exists. The error_code keeps is_directory from throwing, so a failed check counts as no
  // folder.
  if (executableFolder.filename() == "bin" && std::filesystem::is_directory(installed, error)) {
    return installed;
  }
  return executableFolder;
}

std::filesystem::path ProgramFolder(const std::optional<std::filesystem::path>& override) {
  // The override is checked before the executable is looked for, so it works even where the system
  // cannot tell the executable's folder.
  if (override && !override->empty()) return *override;
  const auto executableFolder = RunningExecutableFolder();
  if (!executableFolder) {
    throw Error(ErrorKind::kFileError, "cannot find the program's folder: pass --program-dir");
  }
  return ChooseProgramFolder(override, *executableFolder);
}

}  // namespace qrv::platform
