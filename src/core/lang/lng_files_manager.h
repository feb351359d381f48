// The cache of parsed language files: each file is read and parsed once and kept until the
// program ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "core/lang/ini_document.h"
#include "core/lang/load_result.h"
#include "core/lang/lock_class.h"

namespace qrv {

// A language file holds a few hundred short texts; a file many times larger is not a language
// file, and refusing it keeps a wrong path from being read whole into memory.
inline constexpr std::uintmax_t kMaxLanguageFileSize = 16 * 1024 * 1024;

// Reads and decodes a language file (text_file_decoding.h) and parses it.
struct IniFileLoad {
  std::shared_ptr<const IniDocument> document;  // set exactly when result is kOk
  LoadResult result;
};
IniFileLoad LoadIniFile(const std::filesystem::path& fileName);

// Thread-safe: the cache has its own lock. Documents are immutable once parsed and are
// shared, so a caller may keep using one while another thread adds files.
class TLngFilesManager : public TLockClass {
 public:
  // The cached document of the file, reading and parsing it the first time. A file that
  // cannot be read is reported and not cached, so a later call tries again.
  IniFileLoad GetMemIniFile(const std::filesystem::path& fileName);

  std::size_t CachedCount() const;

 private:
  std::vector<std::pair<std::filesystem::path, std::shared_ptr<const IniDocument>>> FFileList;
};

}  // namespace qrv
