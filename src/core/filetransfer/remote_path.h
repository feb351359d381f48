// Paths in the server's own syntax ("C:\Data\a.txt" with "\" on Windows servers, "/srv/a.txt"
// otherwise) and the mapping between a remote folder and a local one.
//
// A download writes wherever the server's paths say, so a hostile server could name a file
// outside the folder the user chose. Mapping therefore checks every remote path: it must
// start with the source folder and continue with a plain relative path, or it is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv {

inline constexpr char kLocalDelimiter = '/';

inline constexpr bool IsPathDelimiter(char c) noexcept {
  return c == '/' || c == '\\';
}

// The delimiter of the syntax a remote path is written in, taken from its root: "/" for a
// path that begins with "/", "\" for everything else (drive roots and UNC paths).
char RemoteDelimiter(std::string_view remotePath) noexcept;

// The path with the delimiter appended unless it already ends with either delimiter; an
// empty path stays empty.
std::string WithTrailingDelimiter(std::string path, char delimiter);

// True when path begins with folder, letters compared without regard to ASCII case and "\"
// equal to "/".
bool StartsWithFolder(std::string_view path, std::string_view folder) noexcept;

// A remote path as StartsWithFolder tells paths apart: ASCII letters folded, every delimiter
// written "\\", trailing delimiters dropped. Two paths name the same place when their keys are
// equal.
std::string RemotePathKey(std::string_view path);

// The segments of a path below a folder. Refused (nullopt): a remainder that starts with a
// delimiter (absolute or UNC), whose first segment names a drive ("D:", "D:x"), that holds a
// ".." segment or a NUL character. Empty and "." segments are dropped; an empty remainder
// gives no segments (the folder itself).
std::optional<std::vector<std::string>> RelativeSegments(std::string_view remainder);

// The local path for a remote path below remoteFolder (both in the server's syntax, the
// folder with its trailing delimiter), placed below localFolder (with its trailing "/").
// nullopt when the remote path is not below remoteFolder by the rules above.
std::optional<std::string> MapRemoteToLocal(std::string_view remotePath,
                                            std::string_view remoteFolder,
                                            std::string_view localFolder);

// The remote path for a local path below localFolder, written with the remote delimiter.
// nullopt when the local path is not below localFolder by the same rules.
std::optional<std::string> MapLocalToRemote(std::string_view localPath,
                                            std::string_view localFolder,
                                            std::string_view remoteFolder, char remoteDelimiter);

}  // namespace qrv
