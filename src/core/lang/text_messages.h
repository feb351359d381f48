// The message table: every text the program shows, looked up by key.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/lang/load_result.h"
#include "core/lang/lock_class.h"
#include "core/lang/message_format.h"

namespace qrv {

class TLngFilesManager;

// Keys compare without regard to ASCII letter case. Every operation takes the table's lock
// for its whole duration, so worker threads may look texts up while the main thread loads a
// language: a lookup sees the table either before or after a load, never half of it.
class TTextMessages : public TLockClass {
 public:
  // Stores every key line of the section of the cached document (the program uses the
  // section "_messages"). Keys the file lacks keep their texts.
  LoadResult LoadFromFile(TLngFilesManager& files, const std::filesystem::path& fileName,
                          std::string_view section);
  // Stores every line that splits into a key and a value (SplitIniLine); other lines are
  // ignored. Within the lines, the later of two equal keys wins.
  void LoadFromStrings(const std::vector<std::string>& lines);

  // The trimmed key replaces an entry of the same key (which moves to the end) or is
  // appended. An empty key is ignored.
  void Set(std::string_view key, std::string_view value);

  // The text of the key with every "\n;" replaced by CR LF; a missing key gives "".
  std::string Text(std::string_view key) const;

  // The key's text with its placeholders filled (FormatMessage).
  template <typename... Args>
  std::string Format(std::string_view key, const Args&... args) const {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatMessage(Text(key), list);
  }

  void Clear();
  std::size_t Count() const;
  // The keys in table order.
  std::vector<std::string> Keys() const;

 private:
  void StoreLocked(std::string_view key, std::string value);

  // Two parallel lists, kept in the order keys were last stored.
  std::vector<std::string> FNameList;
  std::vector<std::string> FValuesList;
};

}  // namespace qrv
