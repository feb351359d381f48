// Listing language files and choosing the language to start with.
#include "core/lang/language_choice.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "core/lang/ascii_text.h"
#include "core/lang/lng_files_manager.h"
#include "core/lang/locale_language_id.h"

namespace qrv {
namespace {

// The error_code overload makes a file that cannot be examined count as not a language file, so no
// exception is thrown. "German.LNG" qualifies.
bool IsLanguageFile(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error) &&
         EqualsIgnoreAsciiCase(entry.path().extension().string(), kLanguageFileExtension);
}

// The separator set has length 3 so that it includes the NUL character. Rejecting separators, ".",
// and ".." keeps a name inside the language folder.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The whole trimmed text must be a decimal int: "1031" gives 1031, while "1031x", "+5", an empty
// text and values out of int range give nothing.
std::optional<int> ParseLanguageId(std::string_view text) {
  text = TrimBlanks(text);
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::filesystem::path LanguageFolder(const std::filesystem::path& programFolder) {
  return programFolder / kLanguageFolderName;
}

std::vector<std::string> ListLanguages(const std::filesystem::path& languageFolder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(languageFolder, error);
  // An error on opening or advancing ends the loop; names found before the error are kept.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (IsLanguageFile(*it)) names.push_back(it->path().stem().string());
  }
  // Plain byte order, so uppercase names sort before lowercase ones; this order decides the
  // earliest match in FindLanguageFile and ChooseLanguageName.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::filesystem::path> FindLanguageFile(const std::filesystem::path& languageFolder,
                                                      std::string_view name) {
  if (!IsPlainName(name)) return std::nullopt;
  std::error_code error;
  const std::filesystem::path exact =
      languageFolder / (std::string(name) + std::string(kLanguageFileExtension));
  // The exact name is tried first; the listing below runs only when that file is missing.
  if (std::filesystem::is_regular_file(exact, error)) return exact;
  for (const std::string& candidate : ListLanguages(languageFolder)) {
    if (EqualsIgnoreAsciiCase(candidate, name)) {
      return languageFolder / (candidate + std::string(kLanguageFileExtension));
    }
  }
  return std::nullopt;
}

std::string ChooseLanguageName(std::string_view optLanguage,
                               const std::filesystem::path& languageFolder, int systemLanguageId,
                               TLngFilesManager& files) {
  if (const std::string_view named = TrimBlanks(optLanguage); !named.empty()) {
    // The option's name is returned without checking that its file exists; Switch then reports a
    // missing file.
    return std::string(named);
  }
  struct Candidate {
    std::string name;
    int languageId;
  };
  std::vector<Candidate> candidates;
  for (const std::string& name : ListLanguages(languageFolder)) {
    const auto path = languageFolder / (name + std::string(kLanguageFileExtension));
    // Through the cache, so the files parsed here are not read again by Switch.
    const IniFileLoad load = files.GetMemIniFile(path);
    if (!load.result) continue;
    if (const auto id =
            ParseLanguageId(load.document->ReadString(kSystemSection, kLanguageIdKey))) {
      candidates.push_back({name, *id});
    }
  }
  // A system identifier of 0 skips both passes and gives English.
  if (systemLanguageId != 0) {
    // All candidates are checked for an exact identifier before any primary-language match, so an
    // exact file wins even if it sorts later.
    for (const Candidate& candidate : candidates) {
      if (candidate.languageId == systemLanguageId) return candidate.name;
    }
    // A system that names only its language ("de"), or a country no file serves ("de_AT"),
    // still gets a file of its language.
    for (const Candidate& candidate : candidates) {
      if (PrimaryLanguageId(candidate.languageId) == PrimaryLanguageId(systemLanguageId)) {
        return candidate.name;
      }
    }
  }
  return std::string(kDefaultLanguageName);
}

}  // namespace qrv
