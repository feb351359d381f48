// The text form of option values and the conversions of stored text.
#include "core/addressbook/option_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace qrv {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// One parse case; nullopt marks text the parser must reject.
struct IntegerCase {
  const char* text;
  std::optional<int> expected;
};

// Surrounding whitespace, line ends included, and one leading sign are accepted. Anything past the
// int range fails instead of wrapping, even 18446744073709551617, which exceeds 64 bits as well.
// Hex prefixes, inner blanks, trailing letters and fractions are rejected.
TEST(OptionValueTest, ParsesIntegers) {
  const IntegerCase cases[] = {
      {"5650", 5650},
      {"0", 0},
      {"-1", -1},
      {"+7", 7},
      {" 5651\r\n", 5651},
      {"2147483647", std::numeric_limits<int>::max()},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"18446744073709551617", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {"56 50", std::nullopt},
      {"0x10", std::nullopt},
      {"5650abc", std::nullopt},
      {"--1", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseOptionInteger(c.text), c.expected);
  }
}

// Matching ignores letter case and surrounding blanks, but accepts only true, false, 1 and 0.
TEST(OptionValueTest, ParsesBooleans) {
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"true", true},     {"false", false},    {"TRUE", true},          {"False", false},
      {"1", true},        {"0", false},        {" true ", true},        {"yes", std::nullopt},
      {"", std::nullopt}, {"2", std::nullopt}, {"truex", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseOptionBoolean(text), expected);
  }
}

// Only a four-digit year, a two-digit month and a two-digit day joined by hyphens parse, and the
// day must exist in that month of that year.
TEST(OptionValueTest, ParsesIsoDates) {
  const std::pair<const char*, std::optional<OptionDate>> cases[] = {
      {"2024-01-20", OptionDate(year(2024), month(1), day(20))},
      {"2024-02-29", OptionDate(year(2024), month(2), day(29))},
      {"0001-12-31", OptionDate(year(1), month(12), day(31))},
      {"2023-02-29", std::nullopt},  // not a leap year
      {"2024-13-01", std::nullopt},
      {"2024-00-10", std::nullopt},
      {"2024-1-20", std::nullopt},
      {"20.01.2024", std::nullopt},
      {"2024/01/20", std::nullopt},
      {"45321", std::nullopt},  // a date-time number is not the stored form
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseOptionDate(text), expected);
  }
}

// Dates are written back in the same form with the year padded to four digits, so year 987 becomes
// 0987.
TEST(OptionValueTest, TextFormsOfValues) {
  const std::pair<OptionValue, const char*> cases[] = {
      {OptionValue(5650), "5650"},
      {OptionValue(-1), "-1"},
      {OptionValue(true), "true"},
      {OptionValue(false), "false"},
      {OptionValue(std::string("Ctrl+Alt+F12")), "Ctrl+Alt+F12"},
      {OptionValue(OptionDate(year(2024), month(3), day(5))), "2024-03-05"},
      {OptionValue(OptionDate(year(987), month(1), day(1))), "0987-01-01"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FormatOptionValue(value), text);
  }
}

// A typed value converts only to its own type, and text is parsed. A bool is not an integer, an
// integer is not a bool, and 20240120 is not a date. ToText formats any kind of value.
TEST(OptionValueTest, ConversionsKeepTypedValuesAndParseText) {
  EXPECT_EQ(OptionValueToInteger(OptionValue(42)), 42);
  EXPECT_EQ(OptionValueToInteger(OptionValue(std::string("42"))), 42);
  EXPECT_EQ(OptionValueToInteger(OptionValue(true)), std::nullopt);
  EXPECT_EQ(OptionValueToBoolean(OptionValue(false)), false);
  EXPECT_EQ(OptionValueToBoolean(OptionValue(std::string("true"))), true);
  EXPECT_EQ(OptionValueToBoolean(OptionValue(1)), std::nullopt);
  EXPECT_EQ(OptionValueToDate(OptionValue(std::string("2024-01-20"))),
            OptionDate(year(2024), month(1), day(20)));
  EXPECT_EQ(OptionValueToDate(OptionValue(20240120)), std::nullopt);
  EXPECT_EQ(OptionValueToText(OptionValue(false)), "false");
}

}  // namespace
}  // namespace qrv
