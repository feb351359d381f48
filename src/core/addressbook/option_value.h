// Values of numbered options and their text form in the options file.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qrv {

using OptionDate = std::chrono::year_month_day;

// What ReadOption returns: the stored text when the file has the option (the caller converts
// it), otherwise the option's default in its own type.
using OptionValue = std::variant<int, bool, std::string, OptionDate>;

// The text stored in the file: integers in decimal, booleans "true"/"false", texts as they
// are, dates as "YYYY-MM-DD".
std::string FormatOptionValue(const OptionValue& value);
std::string FormatOptionDate(OptionDate date);

// Parsers of stored text. Blanks around the value are ignored (a file edited by hand may
// have them); anything else that is not exactly the form gives nullopt.
// Integers: optional sign and decimal digits within the 32-bit range.
std::optional<int> ParseOptionInteger(std::string_view text);
// Booleans: "true" or "false" in any case, or "1" / "0".
std::optional<bool> ParseOptionBoolean(std::string_view text);
// Dates: "YYYY-MM-DD" naming a real calendar day.
std::optional<OptionDate> ParseOptionDate(std::string_view text);

// Conversions of a value to the type a caller needs: the same type as it is, stored text
// through the parsers above; nullopt when it does not convert. Every value converts to text.
std::optional<int> OptionValueToInteger(const OptionValue& value);
std::optional<bool> OptionValueToBoolean(const OptionValue& value);
std::optional<OptionDate> OptionValueToDate(const OptionValue& value);
std::string OptionValueToText(const OptionValue& value);

}  // namespace qrv
