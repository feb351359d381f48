// The temporary folders that remote files dragged out of a remote screen (or a file manager's
// remote pane) are fetched into before the local drop target copies them: one per drag,
// "<data folder>/DnD/{GUID}/", owner-only, removed with their contents when their owner goes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qrv {

// The folder below the data folder that holds every temporary folder.
inline constexpr const char* kDnDFolderName = "DnD";

// Creates "<dataFolder>/DnD/{GUID}/" (the GUID braced, upper case) and returns it with its
// trailing delimiter. "DnD" and the new folder are created owner-only (0700); an existing
// "DnD" that is a link is refused. Throws Error(kFileError) when the folder cannot be made.
std::string MakeDnDTempPath(const std::filesystem::path& dataFolder);

// Removes the folder and everything in it. Links inside are removed as links: their targets
// are never followed or touched. False (the reason logged) when something could not go.
bool RemoveDnDTempPath(const std::filesystem::path& folder);

// The full paths of every entry directly inside the folder ("." and ".." excluded), sorted;
// empty when the folder cannot be read.
std::vector<std::string> ListFolderEntries(const std::filesystem::path& folder);

// The temporary folders one owner made (FTempPathList); the destructor removes them all.
class DnDTempFolders {
 public:
  explicit DnDTempFolders(std::filesystem::path dataFolder) : dataFolder_(std::move(dataFolder)) {}
  ~DnDTempFolders() { RemoveAll(); }

  DnDTempFolders(const DnDTempFolders&) = delete;
  DnDTempFolders& operator=(const DnDTempFolders&) = delete;

  // A new folder, remembered; throws as MakeDnDTempPath does.
  std::string Make();
  void RemoveAll();
  const std::vector<std::string>& Folders() const noexcept { return folders_; }

 private:
  std::filesystem::path dataFolder_;
  std::vector<std::string> folders_;
};

}  // namespace qrv
