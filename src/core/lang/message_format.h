// Filling the placeholders of message texts ("%s", "%d", "%f", ...) and expanding the "\n;"
// line breaks of language files.
#pragma once

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qrv {

// The line break that "\n;" in a language file stands for.
inline constexpr std::string_view kMessageLineBreak = "\r\n";

// Replaces every "\n;" (the letter in either case) by CR LF.
std::string ExpandLineBreaks(std::string_view text);

// One argument of a message: a text, a signed or unsigned integer or a floating-point number.
class FormatArg {
 public:
  using Value = std::variant<std::string, long long, unsigned long long, double>;

  FormatArg(std::string_view text) : value_(std::string(text)) {}
  FormatArg(const char* text) : value_(std::string(text)) {}
  FormatArg(const std::string& text) : value_(text) {}
  template <std::signed_integral T>
  requires(!std::same_as<T, char>) FormatArg(T number) : value_(static_cast<long long>(number)) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T number)
      : value_(static_cast<unsigned long long>(number)) {}
  FormatArg(double number) : value_(number) {}

  const Value& Get() const noexcept { return value_; }

 private:
  Value value_;
};

// Separators of the numbers that "%f", "%n" and "%m" write; a setting of the user interface.
struct NumberFormat {
  std::string decimalSeparator = ".";
  std::string thousandSeparator = ",";
};

// Fills a message's placeholders: "%" [index ":"] ["-"] [width] ["." precision] type, with the
// types d (decimal), u (unsigned), x (upper-case hexadecimal), s (text), f (fixed, two
// decimals unless a precision is given), n and m (fixed with thousand separators), e
// (scientific) and g (general); "%%" is a percent sign. An index chooses the argument and
// the following placeholders go on from it.
//
// Message texts come from files that translators edit, so nothing here ever fails: a
// placeholder without an argument, with an unknown type or with an absurd width stays in the
// text as it was written, and an argument of another kind than the placeholder asks for is
// converted (a text given to "%d" is written as it is, a number given to "%s" in decimal).
std::string FormatMessage(std::string_view pattern, std::span<const FormatArg> args,
                          const NumberFormat& numbers = {});

}  // namespace qrv
