// Placeholder filling and line-break expansion of message texts.
#include "core/lang/message_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "core/lang/ascii_text.h"

namespace qrv {
namespace {

// A width or precision beyond this is a typing error in a language file, not a wish for a
// text of a million blanks: the placeholder is then left as written.
constexpr int kMaxFieldWidth = 256;
// Default digits after the decimal point of "%f", "%n" and "%m", and significant digits of
// "%e" and "%g", as message formats have always used them.
constexpr int kDefaultFixedDigits = 2;
constexpr int kDefaultSignificantDigits = 15;

// index is set only when "n:" was written, and width 0 means no padding. precision is set,
// possibly to 0, whenever a "." appeared.
struct Placeholder {
  std::optional<std::size_t> index;
  bool leftAligned = false;
  int width = 0;
  std::optional<int> precision;
  char type = 0;  // lower case
};

// Reads decimal digits at pos; nullopt when there are none or the number exceeds the limit.
std::optional<int> ReadNumber(std::string_view text, std::size_t& pos) {
  // The value is clamped while digits are still consumed, so it cannot overflow and pos ends after
  // the whole number. "300" returns nullopt; 256 itself is accepted.
  const std::size_t start = pos;
  int value = 0;
  bool tooLarge = false;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    if (value > kMaxFieldWidth) {
      tooLarge = true;
      value = kMaxFieldWidth;
    }
    ++pos;
  }
  if (pos == start || tooLarge) return std::nullopt;
  return value;
}

// Parses the placeholder after a "%" at pos; on success pos is past its type letter.
std::optional<Placeholder> ParsePlaceholder(std::string_view text, std::size_t& pos) {
  Placeholder p;
  std::size_t scan = pos;
  // This is a lookahead: the number is an index only when ":" follows. In "%5s" scan is dropped
  // and the 5 is read again below as a width. Indices count from zero, so "%0:s" is the first
  // argument.
  if (auto number = ReadNumber(text, scan); number && scan < text.size() && text[scan] == ':') {
    p.index = static_cast<std::size_t>(*number);
    pos = scan + 1;
  } else if (scan != pos && scan < text.size() && text[scan] == ':') {
    return std::nullopt;  // an index too large to be meant
  }
  if (pos < text.size() && text[pos] == '-') {
    p.leftAligned = true;
    ++pos;
  }
  if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    const auto width = ReadNumber(text, pos);
    if (!width) return std::nullopt;
    p.width = *width;
  }
  // A "." without digits means precision 0, so "%.s" writes no text and "%.f" writes no decimals.
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    p.precision = 0;
    if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      const auto precision = ReadNumber(text, pos);
      if (!precision) return std::nullopt;
      p.precision = *precision;
    }
  }
  if (pos >= text.size()) return std::nullopt;
  // Case is ignored, so "%D" works as "%d".
  const char type = ToLowerAscii(text[pos]);
  switch (type) {
    case 'd':
    case 'u':
    case 'x':
    case 's':
    case 'f':
    case 'n':
    case 'm':
    case 'e':
    case 'g':
      p.type = type;
      ++pos;
      return p;
    default:
      return std::nullopt;
  }
}

// to_chars writes lower-case hex, which is raised here. Precision zeros go between the sign and
// the digits: -5 under "%.3d" gives "-005".
std::string IntegerText(unsigned long long magnitude, bool negative, int base, int minDigits) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, base);
  std::string digits(buffer.data(), result.ptr);
  if (base == 16) {
    for (char& c : digits)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
  }
  if (static_cast<int>(digits.size()) < minDigits) {
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  return negative ? "-" + digits : digits;
}

unsigned long long Magnitude(long long value) {
  // Written so that the most negative value does not overflow.
  return value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                   : static_cast<unsigned long long>(value);
}

// 1024 bytes hold the longest fixed text the width limit allows: 309 integer digits of the largest
// double plus 256 decimals. Without a precision, to_chars writes the shortest text that reads back
// as the same double, and 1e20 comes out as "1E+20".
std::string DoubleText(double value, std::chars_format format, std::optional<int> precision) {
  std::array<char, 1024> buffer{};
  const auto result =
      precision
          ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, *precision)
          : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
  if (result.ec != std::errc()) return "?";
  std::string text(buffer.data(), result.ptr);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

// Applies the separators to a plain "-1234.56" text.
std::string LocalizeNumber(const std::string& plain, const NumberFormat& numbers, bool grouped) {
  // With grouping and the default separators, "-1234567.5" gives "-1,234,567.5". Separators may be
  // several bytes long, and an exponent tail such as "E+03" is copied unchanged.
  const std::size_t signLength = (!plain.empty() && plain.front() == '-') ? 1 : 0;
  std::size_t integerEnd = plain.find_first_not_of("0123456789", signLength);
  if (integerEnd == std::string::npos) integerEnd = plain.size();
  std::string out = plain.substr(0, signLength);
  const std::size_t integerDigits = integerEnd - signLength;
  for (std::size_t i = 0; i < integerDigits; ++i) {
    if (grouped && i != 0 && (integerDigits - i) % 3 == 0) out += numbers.thousandSeparator;
    out.push_back(plain[signLength + i]);
  }
  for (std::size_t i = integerEnd; i < plain.size(); ++i) {
    if (plain[i] == '.') {
      out += numbers.decimalSeparator;
    } else {
      out.push_back(plain[i]);
    }
  }
  return out;
}

std::string FloatText(double value, const Placeholder& p, const NumberFormat& numbers) {
  // Infinity and NaN skip the precision and the separators, keeping to_chars' spelling such as
  // "inf".
  if (!std::isfinite(value)) return DoubleText(value, std::chars_format::general, std::nullopt);
  switch (p.type) {
    case 'e': {
      // The precision counts significant digits, while to_chars counts digits after the point,
      // hence one less. "%.3e" of 1234.5 gives "1.23E+03".
      const int digits = p.precision.value_or(kDefaultSignificantDigits);
      return LocalizeNumber(
          DoubleText(value, std::chars_format::scientific, digits > 0 ? digits - 1 : 0), numbers,
          false);
    }
    case 'g':
      return LocalizeNumber(DoubleText(value, std::chars_format::general,
                                       p.precision.value_or(kDefaultSignificantDigits)),
                            numbers, false);
    // Only "n" and "m" group: for 1234.5, "%n" gives "1,234.50" and "%f" gives "1234.50".
    default:  // f, n, m
      return LocalizeNumber(
          DoubleText(value, std::chars_format::fixed, p.precision.value_or(kDefaultFixedDigits)),
          numbers, p.type != 'f');
  }
}

std::string NumberAsText(const FormatArg::Value& value) {
  if (const auto* number = std::get_if<long long>(&value)) {
    return IntegerText(Magnitude(*number), *number < 0, 10, 0);
  }
  if (const auto* number = std::get_if<unsigned long long>(&value)) {
    return IntegerText(*number, false, 10, 0);
  }
  return DoubleText(std::get<double>(value), std::chars_format::general, std::nullopt);
}

// At most `count` code points of UTF-8 text.
std::string_view TakeCodePoints(std::string_view text, int count) {
  std::size_t pos = 0;
  for (int taken = 0; pos < text.size(); ++pos) {
    const bool continuation = (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80;
    if (!continuation && taken++ == count) break;
  }
  return text.substr(0, pos);
}

// Counts lead bytes only, so width padding is measured in characters, not bytes.
std::size_t CountCodePoints(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::string Render(const Placeholder& p, const FormatArg::Value& value,
                   const NumberFormat& numbers) {
  // A text argument ignores the type and is cut only by "%s" with a precision.
  if (const auto* text = std::get_if<std::string>(&value)) {
    return p.type == 's' && p.precision ? std::string(TakeCodePoints(*text, *p.precision)) : *text;
  }
  switch (p.type) {
    case 's':
      return NumberAsText(value);
    case 'd':
    case 'u':
    case 'x': {
      const int base = p.type == 'x' ? 16 : 10;
      const int minDigits = p.precision.value_or(0);
      if (const auto* number = std::get_if<long long>(&value)) {
        if (p.type == 'd') return IntegerText(Magnitude(*number), *number < 0, base, minDigits);
        // "%u" and "%x" convert a negative long long to unsigned, so -1 under "%u" gives
        // 18446744073709551615. Only "%d" writes a minus sign.
        return IntegerText(static_cast<unsigned long long>(*number), false, base, minDigits);
      }
      if (const auto* number = std::get_if<unsigned long long>(&value)) {
        return IntegerText(*number, false, base, minDigits);
      }
      const double number = std::get<double>(value);
      constexpr double kLimit = 9.2e18;  // inside the range of long long
      if (!std::isfinite(number) || std::fabs(number) >= kLimit) return NumberAsText(value);
      // The cast truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
      const auto whole = static_cast<long long>(number);
      return IntegerText(Magnitude(whole), whole < 0, base, minDigits);
    }
    // Here f, n, m, e and g turn integers into doubles, which may lose digits beyond 2^53.
    default: {
      double number = 0;
      if (const auto* integer = std::get_if<long long>(&value)) {
        number = static_cast<double>(*integer);
      } else if (const auto* natural = std::get_if<unsigned long long>(&value)) {
        number = static_cast<double>(*natural);
      } else {
        number = std::get<double>(value);
      }
      return FloatText(number, p, numbers);
    }
  }
}

}  // namespace

std::string ExpandLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without the ";" the backslash and letter are copied as they are. The i += 2 plus the loop
    // step skips all three bytes.
    if (text[i] == '\\' && i + 2 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'N') &&
        text[i + 2] == ';') {
      out += kMessageLineBreak;
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string FormatMessage(std::string_view pattern, std::span<const FormatArg> args,
                          const NumberFormat& numbers) {
  std::string out;
  out.reserve(pattern.size());
  // nextArg is the zero-based argument that the next placeholder without an index takes.
  std::size_t nextArg = 0;
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const char c = pattern[pos];
    if (c != '%') {
      out.push_back(c);
      ++pos;
      continue;
    }
    if (pos + 1 < pattern.size() && pattern[pos + 1] == '%') {
      out.push_back('%');
      pos += 2;
      continue;
    }
    const std::size_t start = pos;
    std::size_t end = pos + 1;
    const auto placeholder = ParsePlaceholder(pattern, end);
    // Only the "%" is consumed, so the following characters are scanned again: in "%z%s", "z" is
    // copied and "%s" is still filled.
    if (!placeholder) {
      out.push_back('%');  // not a placeholder: the rest is copied as plain text
      ++pos;
      continue;
    }
    // An index resets the sequence, so "%1:s %s" takes arguments 1 and then 2.
    if (placeholder->index) nextArg = *placeholder->index;
    const std::size_t argIndex = nextArg++;
    pos = end;
    // The placeholder's own text stays, yet nextArg has already moved on, so later placeholders do
    // not reuse this argument.
    if (argIndex >= args.size()) {
      out.append(pattern.substr(start, end - start));
      continue;
    }
    std::string field = Render(*placeholder, args[argIndex].Get(), numbers);
    const std::size_t length = CountCodePoints(field);
    const auto width = static_cast<std::size_t>(placeholder->width);
    // Padding follows any truncation: "%-5s" of "ab" gives "ab" and three blanks. A field wider
    // than the width is never cut.
    if (length < width) {
      field.insert(placeholder->leftAligned ? field.size() : 0, width - length, ' ');
    }
    out += field;
  }
  return out;
}

}  // namespace qrv
