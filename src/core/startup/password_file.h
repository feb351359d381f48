// "PASSWORD-FILE:": the logon password read from a file, so that it need not stand in the
// process list where every local user can read it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qrv {

// A password file holds one line; anything larger than this is not a password file.
inline constexpr std::size_t kMaxPasswordFileSize = 4096;

// The file's first line without its line break (CR LF or LF) and without a UTF-8 byte-order
// mark. nullopt, the reason in error, when the file cannot be read or is too large.
std::optional<std::string> ReadPasswordFile(const std::filesystem::path& path,
                                            std::string* error = nullptr);

}  // namespace qrv
