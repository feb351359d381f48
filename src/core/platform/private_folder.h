// A folder only the running user can open: where the console keeps its single-instance
// socket, so that another user can neither reach it nor take its name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qrv::platform {

// Whether the folder exists, is a real folder (not a link), belongs to the running user and
// gives no rights to anyone else. The reason in error when not.
bool IsPrivateFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// The folder for the console's runtime files: $XDG_RUNTIME_DIR when it is private, else a
// folder "quorvane-<user id>" in the system's temporary folder, created owner-only (and its
// rights narrowed when it is ours). nullopt, the reason in error, when neither can be had
// (for example another user made that folder first).
std::optional<std::filesystem::path> PrivateRuntimeFolder(std::string* error = nullptr);

}  // namespace qrv::platform
