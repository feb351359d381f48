// Reading language files and caching their parsed documents.
#include "core/lang/lng_files_manager.h"

#include <cstddef>
#include <fstream>
#include <string>
#include <system_error>

#include "core/lang/text_file_decoding.h"

namespace qrv {
namespace {

LoadResult Failure(LoadStatus status, const std::string& what, const std::filesystem::path& file) {
  // The reason, a blank and the path; a reason ending in ":" reads as a label for the path.
  return {status, what + " " + file.string()};
}

}  // namespace

IniFileLoad LoadIniFile(const std::filesystem::path& fileName) {
  std::error_code error;
  // A missing path, a folder, or a path that cannot be examined is reported as not found.
  if (!std::filesystem::is_regular_file(fileName, error)) {
    return {nullptr, Failure(LoadStatus::kNotFound, "Cannot find the file", fileName)};
  }
  const std::uintmax_t size = std::filesystem::file_size(fileName, error);
  if (error) return {nullptr, Failure(LoadStatus::kReadError, "Cannot read the file", fileName)};
  // Checked before reading, so an oversized file is refused without any of it being read.
  if (size > kMaxLanguageFileSize) {
    return {nullptr, Failure(LoadStatus::kTooLarge, "The file is too large:", fileName)};
  }
  std::ifstream stream(fileName, std::ios::binary);
  if (!stream) return {nullptr, Failure(LoadStatus::kReadError, "Cannot open the file", fileName)};
  // Read to the end rather than trusting the size: the file may have changed since.
  constexpr std::size_t kChunkSize = 64 * 1024;
  std::string bytes;
  // size is at most the limit here, so the cast is exact; the reservation is only a hint.
  bytes.reserve(static_cast<std::size_t>(size));
  std::string chunk(kChunkSize, '\0');
  // Each read fills the chunk or stops at end of file; gcount gives the short last count, which is
  // still appended.
  while (stream) {
    stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto count = static_cast<std::size_t>(stream.gcount());
    // Checked before appending, so a file that grew after the size check stops at the limit.
    if (bytes.size() + count > kMaxLanguageFileSize) {
      return {nullptr, Failure(LoadStatus::kTooLarge, "The file is too large:", fileName)};
    }
    bytes.append(chunk.data(), count);
  }
  // The end of file sets eof and fail, not bad, so only a real read error lands here.
  if (stream.bad()) {
    return {nullptr, Failure(LoadStatus::kReadError, "Cannot read the file", fileName)};
  }
  // The bytes are decoded to UTF-8 text and then parsed, and the document is shared as const.
  auto document =
      std::make_shared<const IniDocument>(IniDocument::Parse(DecodeTextFile(bytes).text));
  return {std::move(document), {}};
}

IniFileLoad TLngFilesManager::GetMemIniFile(const std::filesystem::path& fileName) {
  // Normalised, so "lang/./x.lng" and "lang/x.lng" share one entry.
  const std::filesystem::path key = fileName.lexically_normal();
  // The lock is held through the load, so two threads asking for the same new file cause only one
  // read.
  const auto lock = Lock();
  for (const auto& [name, document] : FFileList) {
    if (name == key) return {document, {}};
  }
  IniFileLoad load = LoadIniFile(key);
  // Only successful loads are cached, so a file that failed is read again on the next call.
  if (load.result) FFileList.emplace_back(key, load.document);
  return load;
}

std::size_t TLngFilesManager::CachedCount() const {
  const auto lock = Lock();
  return FFileList.size();
}

}  // namespace qrv
