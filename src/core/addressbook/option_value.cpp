// Text forms of option values and the conversions callers apply to stored text.
#include "core/addressbook/option_value.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace qrv {
namespace {

// Only these four ASCII blanks are trimmed. A vertical tab, a form feed or any non-ASCII space
// left around a value makes the parsers below return nullopt.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's text, so it must not outlive it. For example, "  42\r\n"
// becomes "42", and an all-blank text becomes empty, which every parser refuses.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The case folding covers ASCII letters only, so "TRUE" and "False" match. Bytes outside A to Z,
// including UTF-8 bytes, are compared as they are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // In ASCII each upper-case letter lies 32 below its lower-case form, so 'T' (84) becomes 't'
    // (116).
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Exactly count decimal digits.
std::optional<unsigned> ParseDigits(std::string_view text, std::size_t count) {
  // Checking the length first bounds the value: at most 4 digits gives at most 9999, so the
  // unsigned arithmetic cannot overflow. Signs and blanks fail the digit test.
  if (text.size() != count) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

// year_month_day holds years -32767 to 32767, so "%04d" prints at most six characters. The whole
// text therefore fits the 16-byte buffer with room for the NUL. Month 3 and day 5 print as "03"
// and "05".
std::string FormatOptionDate(OptionDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// This gives the same text that WriteOption stores.
std::string FormatOptionValue(const OptionValue& value) {
  return OptionValueToText(value);
}

// The sign is removed by hand because from_chars into an unsigned type accepts neither '+' nor
// '-'.
std::optional<int> ParseOptionInteger(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // This check refuses a second sign such as "+-5", a sign with nothing after it, and an empty
  // text.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t magnitude = 0;
  // The end test refuses trailing characters, such as "12abc" or "1 2". A number too large for 64
  // bits comes back as an error instead.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // 2^31 is the largest magnitude of a 32-bit integer (its minimum); checking it first
  // keeps the negation below within range.
  if (magnitude > std::uint64_t{1} << 31) return std::nullopt;
  // Working in 64 bits lets both limits be checked exactly. "-2147483648" has magnitude 2^31 and
  // passes, while "2147483648" gives +2^31, which exceeds the int maximum and is refused on the
  // next line.
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

// Any other word, such as "yes", "on" or "2", is refused, so the reader falls back to the default.
std::optional<bool> ParseOptionBoolean(std::string_view text) {
  text = Trim(text);
  if (EqualsIgnoringCase(text, "true") || text == "1") return true;
  if (EqualsIgnoringCase(text, "false") || text == "0") return false;
  return std::nullopt;
}

// Positions 4 and 7 must be the dashes. A month or day without its leading zero changes the length
// and is refused.
std::optional<OptionDate> ParseOptionDate(std::string_view text) {
  text = Trim(text);
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = ParseDigits(text.substr(0, 4), 4);
  const auto month = ParseDigits(text.substr(5, 2), 2);
  const auto day = ParseDigits(text.substr(8, 2), 2);
  if (!year || !month || !day) return std::nullopt;
  // The year is at most 9999, which lies well inside std::chrono::year's range.
  const OptionDate date{std::chrono::year(static_cast<int>(*year)), std::chrono::month(*month),
                        std::chrono::day(*day)};
  // ok() refuses days that the calendar lacks, such as day 31 in month 4, or day 29 in month 2 of
  // a year that is not a leap year.
  if (!date.ok()) return std::nullopt;
  return date;
}

// There is no conversion across types: a bool or a date held in the variant gives nullopt rather
// than 1 or a day count.
std::optional<int> OptionValueToInteger(const OptionValue& value) {
  if (const int* number = std::get_if<int>(&value)) return *number;
  if (const std::string* text = std::get_if<std::string>(&value)) return ParseOptionInteger(*text);
  return std::nullopt;
}

// An int held in the variant, even 1, is not a boolean here. Only text "1" or "0" parses as one.
std::optional<bool> OptionValueToBoolean(const OptionValue& value) {
  if (const bool* flag = std::get_if<bool>(&value)) return *flag;
  if (const std::string* text = std::get_if<std::string>(&value)) return ParseOptionBoolean(*text);
  return std::nullopt;
}

std::optional<OptionDate> OptionValueToDate(const OptionValue& value) {
  if (const OptionDate* date = std::get_if<OptionDate>(&value)) return *date;
  if (const std::string* text = std::get_if<std::string>(&value)) return ParseOptionDate(*text);
  return std::nullopt;
}

// The visitor has one overload for each alternative, so a bool reaches the bool overload and is
// not promoted to int. Bools print as "true"/"false" and dates through FormatOptionDate, the forms
// that the parsers read back.
std::string OptionValueToText(const OptionValue& value) {
  struct Visitor {
    std::string operator()(int number) const { return std::to_string(number); }
    std::string operator()(bool flag) const { return flag ? "true" : "false"; }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(OptionDate date) const { return FormatOptionDate(date); }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace qrv
