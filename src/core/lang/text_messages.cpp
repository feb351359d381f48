// The message table's store, lookup and loading.
#include "core/lang/text_messages.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/lang/ascii_text.h"
#include "core/lang/ini_document.h"
#include "core/lang/lng_files_manager.h"

namespace qrv {

LoadResult TTextMessages::LoadFromFile(TLngFilesManager& files,
                                       const std::filesystem::path& fileName,
                                       std::string_view section) {
  // On failure the manager's result is returned as it is and the table is left untouched. On
  // success the result is kOk with an empty description.
  auto cached = files.GetMemIniFile(fileName);
  if (!cached.result) return std::move(cached.result);
  LoadFromStrings(cached.document->SectionLines(section));
  return {};
}

void TTextMessages::LoadFromStrings(const std::vector<std::string>& lines) {
  // Split first, then store under one lock, so a reader never sees half a language.
  std::vector<IniEntry> entries;
  entries.reserve(lines.size());
  for (const std::string& line : lines) {
    if (auto entry = SplitIniLine(line)) entries.push_back(std::move(*entry));
  }
  const auto lock = Lock();
  for (IniEntry& entry : entries)
    StoreLocked(entry.key, std::move(entry.value));
}

void TTextMessages::Set(std::string_view key, std::string_view value) {
  const auto lock = Lock();
  StoreLocked(key, std::string(value));
}

// The search is linear and ignores case. Erasing the same index from both lists keeps them
// parallel, and the entry returns at the end under the new key's spelling. Loading n lines thus
// costs up to n² comparisons.
void TTextMessages::StoreLocked(std::string_view key, std::string value) {
  key = TrimBlanks(key);
  if (key.empty()) return;
  const auto found = std::find_if(FNameList.begin(), FNameList.end(), [&](const std::string& name) {
    return EqualsIgnoreAsciiCase(name, key);
  });
  if (found != FNameList.end()) {
    const auto index = std::distance(FNameList.begin(), found);
    FNameList.erase(found);
    FValuesList.erase(FValuesList.begin() + index);
  }
  FNameList.emplace_back(key);
  FValuesList.push_back(std::move(value));
}

std::string TTextMessages::Text(std::string_view key) const {
  // The key is trimmed as StoreLocked trimmed it. Line breaks are expanded on each call, so the
  // stored text keeps its "\n;".
  key = TrimBlanks(key);
  const auto lock = Lock();
  for (std::size_t i = 0; i < FNameList.size(); ++i) {
    if (EqualsIgnoreAsciiCase(FNameList[i], key)) return ExpandLineBreaks(FValuesList[i]);
  }
  return {};
}

void TTextMessages::Clear() {
  const auto lock = Lock();
  FNameList.clear();
  FValuesList.clear();
}

std::size_t TTextMessages::Count() const {
  const auto lock = Lock();
  return FNameList.size();
}

// Returns a copy, so callers can walk the keys without the lock while other threads change the
// table.
std::vector<std::string> TTextMessages::Keys() const {
  const auto lock = Lock();
  return FNameList;
}

}  // namespace qrv
