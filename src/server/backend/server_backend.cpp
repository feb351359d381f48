// Choosing the backend by name.
#include "server/backend/server_backend.h"

#include <filesystem>

#include "core/base/error.h"
#include "server/backend/synthetic_backend.h"
#include "server/server_options.h"

namespace qrv::server {

// "synthetic" is the only known name. It gets no files, no journal file, no upgrade folder and the
// default 1024x768 desktop.
std::unique_ptr<IServerBackend> MakeBackend(const std::string& name) {
  if (name == "synthetic") return std::make_unique<SyntheticBackend>();
  return nullptr;
}

// The upgrade folder is checked before anything is built, so a bad --upgrade-dir fails at startup.
// A missing --root makes the FileBackend constructor throw in turn. An empty fileRoot leaves files
// null, so Files() returns null.
std::unique_ptr<IServerBackend> MakeBackend(const ServerOptions& options) {
  if (options.backend != "synthetic") return nullptr;
  if (!options.upgradeFolder.empty() && !std::filesystem::is_directory(options.upgradeFolder)) {
    throw Error(ErrorKind::kFileError,
                "the --upgrade-dir folder " + options.upgradeFolder + " does not exist");
  }
  std::unique_ptr<FileBackend> files;
  if (!options.fileRoot.empty()) {
    // posixPaths presents the root as "/"; otherwise the root is presented as "C:\".
    files = std::make_unique<FileBackend>(
        options.fileRoot, options.posixPaths ? PathStyle::kPosix : PathStyle::kWindows);
  }
  return std::make_unique<SyntheticBackend>(std::move(files), options.journalPath,
                                            options.upgradeFolder, options.screenWidth,
                                            options.screenHeight);
}

}  // namespace qrv::server
