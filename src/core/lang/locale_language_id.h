// The Windows language identifier of a POSIX locale name, which is what the "language_id" of a
// language file's "_system" section holds.
#pragma once

#include <string_view>

namespace qrv {

inline constexpr int kEnglishUnitedStatesLanguageId = 1033;

// The low ten bits of a language identifier name the language; the bits above them the
// country or script variant.
constexpr int PrimaryLanguageId(int languageId) {
  return languageId & 0x3FF;
}

// Maps "language[_COUNTRY][.codeset][@modifier]" (a "-" between language and country is
// accepted too; letter case does not matter) to the identifier of that language in that
// country. A language without a country, or with a country not in the table, gives its
// primary identifier. "C", "POSIX" and an empty name give English (United States). A language
// the table does not know gives 0, which matches no language file.
int WindowsLanguageId(std::string_view posixLocale);

// The identifier of the language the user chose for messages (platform::SystemMessagesLocale).
int SystemLanguageId();

}  // namespace qrv
