// Finding the language files of the program folder and choosing the language at start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv {

class TLngFilesManager;

inline constexpr std::string_view kLanguageFileExtension = ".lng";
// The language used when the option names none and no file serves the system's language.
inline constexpr std::string_view kDefaultLanguageName = "English";
// Shown when the chosen language has no file; the program cannot run without texts.
inline constexpr std::string_view kLanguageFileNotFound = "Language file not found!";
// Language files live in this folder of the program folder.
inline constexpr std::string_view kLanguageFolderName = "lang";
// The section and key that name the language a file serves.
inline constexpr std::string_view kSystemSection = "_system";
inline constexpr std::string_view kLanguageIdKey = "language_id";

std::filesystem::path LanguageFolder(const std::filesystem::path& programFolder);

// The names (file names without the extension) of the folder's language files, sorted. The
// extension compares without regard to letter case. A missing folder gives no names.
std::vector<std::string> ListLanguages(const std::filesystem::path& languageFolder);

// The file of the named language: the exact file name when it exists, else the first
// language file whose name matches without regard to case (names saved on a system whose
// file names ignore case keep working). A name that is empty or holds a path separator
// names no file.
std::optional<std::filesystem::path> FindLanguageFile(const std::filesystem::path& languageFolder,
                                                      std::string_view name);

// The language to start with: the option's value (trimmed) when it is not empty; else the
// first language file (in ListLanguages order) whose "_system" "language_id" equals the
// system's language identifier; else the first whose identifier names the same language
// in another country; else "English". Files that cannot be read are passed over.
std::string ChooseLanguageName(std::string_view optLanguage,
                               const std::filesystem::path& languageFolder, int systemLanguageId,
                               TLngFilesManager& files);

}  // namespace qrv
