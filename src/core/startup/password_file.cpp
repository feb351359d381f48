// Reading the password of "PASSWORD-FILE:".
#include "core/startup/password_file.h"

#include <fstream>
#include <system_error>

namespace qrv {

std::optional<std::string> ReadPasswordFile(const std::filesystem::path& path, std::string* error) {
  std::error_code status;
  // A path that does not exist also gives false here, just as a folder does, so both report "not a
  // file".
  if (!std::filesystem::is_regular_file(path, status)) {
    if (error) *error = "not a file: " + path.string();
    return std::nullopt;
  }
  // file_size reports failure through status, so status is tested before size is trusted.
  const std::uintmax_t size = std::filesystem::file_size(path, status);
  if (status || size > kMaxPasswordFileSize) {
    if (error) *error = status ? "cannot read " + path.string() : "too large: " + path.string();
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!file || !file.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    if (error) *error = "cannot read " + path.string();
    return std::nullopt;
  }
  // Only the bytes counted above were read. The byte-order mark is removed before the cut, then
  // everything from the first CR or LF goes: "pw\r\nmore" gives "pw".
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace qrv
