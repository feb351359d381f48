// Remote path syntax and the guarded mapping between remote and local folders.
#include "core/filetransfer/remote_path.h"

namespace qrv {
namespace {

char FoldAscii(char c) noexcept {
  // Only ASCII letters fold; any other byte, including each byte of a UTF-8 name, must match
  // exactly.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool NamesDrive(std::string_view segment) noexcept {
  const char letter = FoldAscii(segment.empty() ? '\0' : segment[0]);
  // The size is checked before segment[1] is read: "D:" and "d:x" name a drive, "D" and ":x" do
  // not.
  return segment.size() >= 2 && letter >= 'a' && letter <= 'z' && segment[1] == ':';
}

std::optional<std::string> MapBelow(std::string_view path, std::string_view fromFolder,
                                    std::string_view toFolder, char toDelimiter) {
  // Once the path starts with the folder, taking the rest after the folder's length cannot go out
  // of range.
  if (!StartsWithFolder(path, fromFolder)) return std::nullopt;
  const auto segments = RelativeSegments(path.substr(fromFolder.size()));
  if (!segments) return std::nullopt;
  std::string mapped(toFolder);
  for (std::size_t i = 0; i < segments->size(); ++i) {
    // The folder is expected to end with its delimiter, so no delimiter goes before the first
    // segment: "C:\Data\sub\a.txt" under "C:\Data\" to "/dl/" gives "/dl/sub/a.txt", and no
    // segments give "/dl/" itself.
    if (i != 0) mapped.push_back(toDelimiter);
    mapped += (*segments)[i];
  }
  return mapped;
}

}  // namespace

char RemoteDelimiter(std::string_view remotePath) noexcept {
  // "/srv/a" gives "/", while "C:\Data", "\\host\share" and an empty path all give "\".
  return !remotePath.empty() && remotePath.front() == '/' ? '/' : '\\';
}

std::string WithTrailingDelimiter(std::string path, char delimiter) {
  if (!path.empty() && !IsPathDelimiter(path.back())) path.push_back(delimiter);
  return path;
}

std::string RemotePathKey(std::string_view path) {
  // All trailing delimiters go before folding, so "C:/Data\Sub//" and "c:\data\sub" both give the
  // key "c:\data\sub".
  while (!path.empty() && IsPathDelimiter(path.back()))
    path.remove_suffix(1);
  std::string key;
  key.reserve(path.size());
  for (const char c : path)
    key.push_back(IsPathDelimiter(c) ? '\\' : FoldAscii(c));
  return key;
}

bool StartsWithFolder(std::string_view path, std::string_view folder) noexcept {
  if (path.size() < folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    const char a = path[i];
    const char b = folder[i];
    // A delimiter of either kind matches the other, so "C:/Data/" is a prefix of "c:\data\x".
    if (IsPathDelimiter(a) && IsPathDelimiter(b)) continue;
    if (FoldAscii(a) != FoldAscii(b)) return false;
  }
  return true;
}

std::optional<std::vector<std::string>> RelativeSegments(std::string_view remainder) {
  if (!remainder.empty() && IsPathDelimiter(remainder.front())) return std::nullopt;
  if (remainder.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The loop runs while start equals the size too, so the segment after the last delimiter is
  // examined; an empty remainder yields one empty segment, which is dropped.
  while (start <= remainder.size()) {
    std::size_t end = start;
    while (end < remainder.size() && !IsPathDelimiter(remainder[end]))
      ++end;
    const std::string_view segment = remainder.substr(start, end - start);
    if (segment == "..") return std::nullopt;
    // Only the first segment is checked for a drive, since a drive name elsewhere cannot lead out
    // of the folder.
    if (segments.empty() && NamesDrive(segment)) return std::nullopt;
    if (!segment.empty() && segment != ".") segments.emplace_back(segment);
    start = end + 1;
  }
  return segments;
}

std::optional<std::string> MapRemoteToLocal(std::string_view remotePath,
                                            std::string_view remoteFolder,
                                            std::string_view localFolder) {
  return MapBelow(remotePath, remoteFolder, localFolder, kLocalDelimiter);
}

std::optional<std::string> MapLocalToRemote(std::string_view localPath,
                                            std::string_view localFolder,
                                            std::string_view remoteFolder, char remoteDelimiter) {
  return MapBelow(localPath, localFolder, remoteFolder, remoteDelimiter);
}

}  // namespace qrv
