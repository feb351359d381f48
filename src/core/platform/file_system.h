// Writing files that hold settings and passwords: owner-only, and atomically, so that a
// crash or a full disk mid-write leaves the previous file whole.
#pragma once

#include <filesystem>
#include <string_view>

namespace qrv::platform {

// Creates the folder and its missing parents. Folders it creates are owner-only (they hold
// password files); existing folders are left as they are. Throws Error(kFileError) when the
// path exists as something other than a folder or cannot be created.
void EnsureFolderExists(const std::filesystem::path& folder);

// Replaces the file's contents with bytes: writes a temporary file in the same folder with
// owner-only permissions, flushes it to the disk, renames it over the path and flushes the
// folder, so readers see either the old file or the new one, never a part. The folder must
// exist. Throws Error(kFileError, with the OS error) and leaves the old file untouched on
// any failure; no temporary file is left behind.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Renames a file or folder without ever replacing what already has the new name: the system's
// no-replace rename where the file system has it, else a check for the target right before a
// plain rename. False with the OS error in *error (EEXIST when the target exists).
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     int* error = nullptr);

}  // namespace qrv::platform
