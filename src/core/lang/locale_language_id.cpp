// The table from POSIX language and country codes to Windows language identifiers.
#include "core/lang/locale_language_id.h"

#include <string>

#include "core/lang/ascii_text.h"
#include "core/platform/system_locale.h"

namespace qrv {
namespace {

// One row per language code; primaryId is the result when the locale names no country, or a
// country that kCountries lacks for that language.
struct LanguageEntry {
  std::string_view language;  // ISO 639-1, lower case
  int primaryId;
};

// One row per language and country pair. A country with a lower-case "@modifier" suffix matches
// only when the locale name carries that same modifier.
struct CountryEntry {
  std::string_view language;
  std::string_view country;  // ISO 3166-1 alpha-2, upper case; with "@modifier" where it matters
  int languageId;
};

constexpr LanguageEntry kLanguages[] = {
    {"af", 0x36}, {"ar", 0x01}, {"az", 0x2C}, {"be", 0x23}, {"bg", 0x02}, {"bn", 0x45},
    {"bs", 0x1A}, {"ca", 0x03}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08},
    {"en", 0x09}, {"es", 0x0A}, {"et", 0x25}, {"eu", 0x2D}, {"fa", 0x29}, {"fi", 0x0B},
    {"fr", 0x0C}, {"ga", 0x3C}, {"gl", 0x56}, {"he", 0x0D}, {"hi", 0x39}, {"hr", 0x1A},
    {"hu", 0x0E}, {"hy", 0x2B}, {"id", 0x21}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11},
    {"ka", 0x37}, {"kk", 0x3F}, {"ko", 0x12}, {"lt", 0x27}, {"lv", 0x26}, {"mk", 0x2F},
    {"ms", 0x3E}, {"nb", 0x14}, {"nl", 0x13}, {"nn", 0x14}, {"no", 0x14}, {"pl", 0x15},
    {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"sk", 0x1B}, {"sl", 0x24}, {"sq", 0x1C},
    {"sr", 0x1A}, {"sv", 0x1D}, {"sw", 0x41}, {"ta", 0x49}, {"th", 0x1E}, {"tr", 0x1F},
    {"uk", 0x22}, {"ur", 0x20}, {"uz", 0x43}, {"vi", 0x2A}, {"zh", 0x04},
};

// Scanned front to back, and the first row matching both fields exactly wins. Per
// PrimaryLanguageId, the low ten bits of 1033 are 9, the primary id of "en".
constexpr CountryEntry kCountries[] = {
    {"af", "ZA", 1078},  {"ar", "SA", 1025},  {"ar", "EG", 3073},  {"ar", "AE", 14337},
    {"az", "AZ", 1068},  {"be", "BY", 1059},  {"bg", "BG", 1026},  {"bn", "IN", 1093},
    {"bs", "BA", 5146},  {"ca", "ES", 1027},  {"cs", "CZ", 1029},  {"da", "DK", 1030},
    {"de", "DE", 1031},  {"de", "CH", 2055},  {"de", "AT", 3079},  {"de", "LU", 4103},
    {"de", "LI", 5127},  {"el", "GR", 1032},  {"en", "US", 1033},  {"en", "GB", 2057},
    {"en", "AU", 3081},  {"en", "CA", 4105},  {"en", "NZ", 5129},  {"en", "IE", 6153},
    {"en", "ZA", 7177},  {"en", "IN", 16393}, {"en", "SG", 18441}, {"es", "ES", 3082},
    {"es", "MX", 2058},  {"es", "AR", 11274}, {"es", "CO", 9226},  {"es", "CL", 13322},
    {"es", "US", 21514}, {"et", "EE", 1061},  {"eu", "ES", 1069},  {"fa", "IR", 1065},
    {"fi", "FI", 1035},  {"fr", "FR", 1036},  {"fr", "BE", 2060},  {"fr", "CA", 3084},
    {"fr", "CH", 4108},  {"fr", "LU", 5132},  {"ga", "IE", 2108},  {"gl", "ES", 1110},
    {"he", "IL", 1037},  {"hi", "IN", 1081},  {"hr", "HR", 1050},  {"hu", "HU", 1038},
    {"hy", "AM", 1067},  {"id", "ID", 1057},  {"is", "IS", 1039},  {"it", "IT", 1040},
    {"it", "CH", 2064},  {"ja", "JP", 1041},  {"ka", "GE", 1079},  {"kk", "KZ", 1087},
    {"ko", "KR", 1042},  {"lt", "LT", 1063},  {"lv", "LV", 1062},  {"mk", "MK", 1071},
    {"ms", "MY", 1086},  {"nb", "NO", 1044},  {"nl", "NL", 1043},  {"nl", "BE", 2067},
    {"nn", "NO", 2068},  {"no", "NO", 1044},  {"pl", "PL", 1045},  {"pt", "BR", 1046},
    {"pt", "PT", 2070},  {"ro", "RO", 1048},  {"ru", "RU", 1049},  {"sk", "SK", 1051},
    {"sl", "SI", 1060},  {"sq", "AL", 1052},  {"sr", "RS", 10266}, {"sr", "RS@latin", 9242},
    {"sv", "SE", 1053},  {"sv", "FI", 2077},  {"sw", "KE", 1089},  {"ta", "IN", 1097},
    {"th", "TH", 1054},  {"tr", "TR", 1055},  {"uk", "UA", 1058},  {"ur", "PK", 1056},
    {"uz", "UZ", 1091},  {"vi", "VN", 1066},  {"zh", "TW", 1028},  {"zh", "CN", 2052},
    {"zh", "HK", 3076},  {"zh", "SG", 4100},  {"zh", "MO", 5124},
};

// Changes only ASCII letters and does not depend on the C locale, so the bytes of UTF-8 text pass
// unchanged.
std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

}  // namespace

int WindowsLanguageId(std::string_view posixLocale) {
  // Parts come off in the order modifier, codeset, country. "de_CH.UTF-8@euro" gives modifier
  // "euro", then "de_CH", then language "de" and country "CH", which the second scan turns into
  // 2055.
  std::string_view name = TrimBlanks(posixLocale);
  std::string_view modifier;
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  // This runs after the codeset and modifier are removed, so "C.UTF-8" also gives English (United
  // States). This test is case-sensitive, unlike the table scans below.
  if (name.empty() || name == "C" || name == "POSIX") return kEnglishUnitedStatesLanguageId;

  std::string_view countryPart;
  // Only the first "_" or "-" splits, so "en-GB" and "en_GB" both give 2057.
  if (const auto separator = name.find_first_of("_-"); separator != std::string_view::npos) {
    countryPart = name.substr(separator + 1);
    name = name.substr(0, separator);
  }
  const std::string language = ToLowerAscii(name);
  std::string country = ToUpperAscii(countryPart);
  // "sr_RS@latin" builds "RS@latin" and returns 9242 before the plain "RS" row could give 10266.
  // "sr@latin" builds "@latin", finds no row and falls through to the language table.
  if (!modifier.empty()) {
    // Only a modifier the table lists changes the identifier ("sr_RS@latin"); others, such as
    // "@euro", leave the country as it was.
    const std::string withModifier = country + "@" + ToLowerAscii(modifier);
    for (const CountryEntry& entry : kCountries) {
      if (entry.language == language && entry.country == withModifier) return entry.languageId;
    }
  }
  // An empty country skips this scan, so "pt" gives 0x16 from the language table.
  if (!country.empty()) {
    for (const CountryEntry& entry : kCountries) {
      if (entry.language == language && entry.country == country) return entry.languageId;
    }
  }
  // A known language with an unlisted country also lands here: "de_BR" gives 0x07.
  for (const LanguageEntry& entry : kLanguages) {
    if (entry.language == language) return entry.primaryId;
  }
  return 0;
}

int SystemLanguageId() {
  return WindowsLanguageId(platform::SystemMessagesLocale());
}

}  // namespace qrv
