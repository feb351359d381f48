// Where the console keeps its files: the data folder (options, address book, inventories)
// and the program folder (language files, pictures, help).
#pragma once

#include <filesystem>
#include <optional>

namespace qrv::platform {

// Name of the console's folder inside the platform's per-user data folder.
inline constexpr const char* kDataFolderName = "Quorvane Files";

// What the data folder is chosen from; empty members count as unset.
struct DataFolderSources {
  std::filesystem::path override;         // --data-dir
  std::filesystem::path quorvaneDataDir;  // $QUORVANE_DATA_DIR
  std::filesystem::path userDataHome;     // the platform's per-user data folder
};

// The override, else $QUORVANE_DATA_DIR, else the per-user data folder + "Quorvane Files".
// Throws Error(kFileError) when none of them is set.
std::filesystem::path ChooseDataFolder(const DataFolderSources& sources);

// The data folder of this process, from its environment; override comes from --data-dir.
// Nothing is created: folders appear with the first file written into them.
std::filesystem::path DataFolder(const std::optional<std::filesystem::path>& override = {});

// The installed layout keeps the program's files in <prefix>/share/quorvane beside
// <prefix>/bin; a build tree keeps them next to the executable.
std::filesystem::path ChooseProgramFolder(const std::optional<std::filesystem::path>& override,
                                          const std::filesystem::path& executableFolder);

// The program folder of this process; override comes from --program-dir. Throws
// Error(kFileError) when the running executable cannot be found and no override is given.
std::filesystem::path ProgramFolder(const std::optional<std::filesystem::path>& override = {});

// The platform's per-user data folder ($XDG_DATA_HOME, else ~/.local/share on Linux);
// empty when the system tells neither (no home folder).
std::filesystem::path UserDataHome();

// The folder of the running executable; nullopt when the system does not tell.
std::optional<std::filesystem::path> RunningExecutableFolder();

}  // namespace qrv::platform
