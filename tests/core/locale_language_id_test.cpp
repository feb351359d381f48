// POSIX locale names mapped to Windows language identifiers.
#include "core/lang/locale_language_id.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/platform/system_locale.h"

namespace qrv {
namespace {

TEST(LocaleLanguageIdTest, MapsLanguageAndCountry) {
  const struct {
    const char* locale;
    int languageId;
  } cases[] = {
      {"en_US", 1033},
      {"en_GB", 2057},
      {"de_DE", 1031},
      {"fr_FR", 1036},
      {"es_ES", 3082},
      {"it_IT", 1040},
      {"ru_RU", 1049},
      {"pl_PL", 1045},
      {"uk_UA", 1058},
      {"de_AT", 3079},
      {"pt_BR", 1046},
      {"zh_CN", 2052},
      // Without a country: the primary identifier of the language.
      {"de", 0x07},
      {"en", 0x09},
      {"ru", 0x19},
      {"uk", 0x22},
      // A country the table does not list keeps the language.
      {"de_XX", 0x07},
      // Code set, modifier, letter case and a "-" separator do not matter.
      {"de_DE.UTF-8", 1031},
      {"de_DE.ISO-8859-15@euro", 1031},
      {"en_gb.utf8", 2057},
      {"EN_us", 1033},
      {"fr-FR", 1036},
      {"  it_IT  ", 1040},
      // A modifier the table lists chooses the script.
      {"sr_RS", 10266},
      {"sr_RS@latin", 9242},
      // No language chosen: English.
      {"C", 1033},
      {"POSIX", 1033},
      {"C.UTF-8", 1033},
      {"", 1033},
      // A language the table does not know matches no language file.
      {"xx_YY", 0},
      {"tlh", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(WindowsLanguageId(c.locale), c.languageId);
  }
}

TEST(LocaleLanguageIdTest, PrimaryIdentifierIsTheLowTenBits) {
  EXPECT_EQ(PrimaryLanguageId(1031), 0x07);
  EXPECT_EQ(PrimaryLanguageId(3079), 0x07);
  EXPECT_EQ(PrimaryLanguageId(2057), PrimaryLanguageId(1033));
  EXPECT_NE(PrimaryLanguageId(1049), PrimaryLanguageId(1058));
}

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const char* value) {
    if (value != nullptr) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LocaleLanguageIdTest, SystemLanguageFollowsTheVariablesInPosixOrder) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* locale;
    int languageId;
  } cases[] = {
      {"ru_RU.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", 1049},
      {"", "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", 1031},
      {nullptr, nullptr, "uk_UA.UTF-8", "uk_UA.UTF-8", 1058},
      {nullptr, nullptr, nullptr, "C", 1033},
      {"", "", "", "C", 1033},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const ScopedVariable lcAll("LC_ALL", c.lcAll);
    const ScopedVariable lcMessages("LC_MESSAGES", c.lcMessages);
    const ScopedVariable lang("LANG", c.lang);
    EXPECT_EQ(platform::SystemMessagesLocale(), c.locale);
    EXPECT_EQ(SystemLanguageId(), c.languageId);
  }
}

}  // namespace
}  // namespace qrv
