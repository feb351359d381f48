// Placeholders of message texts and the "\n;" line breaks of language files.
#include "core/lang/message_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qrv {
namespace {

// The cases show that a break needs all three of a backslash, an n of either case and a semicolon.
// Anything else stays as written, including a missing semicolon or another letter. In the
// doubled-backslash case the first backslash is kept literally and the second one starts the
// break.
TEST(MessageFormatTest, ExpandsLineBreaksInEitherLetterCase) {
  const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"", ""},
      {"one\\n;two", "one\r\ntwo"},
      {"one\\N;two", "one\r\ntwo"},
      {"\\n;\\n;", "\r\n\r\n"},
      {"no semicolon \\n here", "no semicolon \\n here"},
      {"other letter \\t;", "other letter \\t;"},
      {"cut short \\n", "cut short \\n"},
      {"double backslash \\\\n;", "double backslash \\\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ExpandLineBreaks(c.text), c.expanded);
  }
}

// One row of a formatting table: the pattern, the arguments it consumes in order, and the exact
// text expected.
struct FormatCase {
  const char* pattern;
  std::vector<FormatArg> args;
  std::string text;
};

// Precision zero-pads integers, so %.3d of 7 gives 007, and sets the decimals of %f, which
// otherwise shows two. %x prints upper-case hex and %n adds thousands separators. Width and
// precision count characters, not bytes: %3s of one two-byte character pads with two blanks. After
// %1:s the next plain %s takes argument 2, which gives "b c".
TEST(MessageFormatTest, FillsPlaceholders) {
  const FormatCase cases[] = {
      {"no placeholders", {}, "no placeholders"},
      {"Task manager - %s", {"server1"}, "Task manager - server1"},
      {"%s (%s)", {"Office", "10.0.0.7"}, "Office (10.0.0.7)"},
      {"Port %d is in use", {5651}, "Port 5651 is in use"},
      {"%d", {-42}, "-42"},
      {"%d", {std::numeric_limits<long long>::min()}, "-9223372036854775808"},
      {"%u", {4000000000u}, "4000000000"},
      {"%x", {255}, "FF"},
      {"%.4x", {255}, "00FF"},
      {"%.3d", {7}, "007"},
      {"%f KB/s", {1.5}, "1.50 KB/s"},
      {"%.1f", {2.26}, "2.3"},
      {"%.0f", {2.7}, "3"},
      {"%f", {3}, "3.00"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%n", {-1234.5}, "-1,234.50"},
      {"%g", {0.5}, "0.5"},
      {"100%%", {}, "100%"},
      {"%5s|", {"ab"}, "   ab|"},
      {"%-5s|", {"ab"}, "ab   |"},
      {"%4d|", {7}, "   7|"},
      {"%.2s", {"abc"}, "ab"},
      {"%.1s", {"\xC3\xA9t\xC3\xA9"}, "\xC3\xA9"},
      {"%3s|", {"\xC3\xA9"}, "  \xC3\xA9|"},
      {"%1:s %0:s", {"world", "hello"}, "hello world"},
      {"%1:s %s", {"a", "b", "c"}, "b c"},
      {"%S %D", {"upper", 1}, "upper 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FormatMessage(c.pattern, c.args), c.text);
  }
}

// Translators make mistakes; none of them may crash or lose the rest of the text.
TEST(MessageFormatTest, FaultyPlaceholdersStayAsWritten) {
  // Only placeholders that cannot be filled stay as written. A mismatched type still converts:
  // 2.75 for %d gives 2, and 1e300, too large for an integer, falls back to 1E+300.
  const FormatCase cases[] = {
      {"missing argument %s here", {}, "missing argument %s here"},
      {"second missing %s and %d", {"one"}, "second missing one and %d"},
      {"index beyond the arguments %5:s", {"a"}, "index beyond the arguments %5:s"},
      {"unknown type %q", {"a"}, "unknown type %q"},
      {"percent at the end %", {"a"}, "percent at the end %"},
      {"absurd width %99999999s", {"a"}, "absurd width %99999999s"},
      {"absurd precision %.99999999f", {1.0}, "absurd precision %.99999999f"},
      {"absurd index %99999999:s", {"a"}, "absurd index %99999999:s"},
      {"text for a number %d", {"abc"}, "text for a number abc"},
      {"number for a text %s", {12}, "number for a text 12"},
      {"fraction for an integer %d", {2.75}, "fraction for an integer 2"},
      {"huge fraction for an integer %d", {1e300}, "huge fraction for an integer 1E+300"},
      {"infinity %f", {std::numeric_limits<double>::infinity()}, "infinity inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FormatMessage(c.pattern, c.args), c.text);
  }
}

// NumberFormat takes the decimal separator first and the thousands separator second, as "1.234,50"
// shows. Integers from %d get no grouping.
TEST(MessageFormatTest, NumbersUseTheGivenSeparators) {
  const NumberFormat german{",", "."};
  const std::vector<FormatArg> args{1234.5};
  EXPECT_EQ(FormatMessage("%f", args, german), "1234,50");
  EXPECT_EQ(FormatMessage("%n", args, german), "1.234,50");
  EXPECT_EQ(FormatMessage("%d", std::vector<FormatArg>{1234}, german), "1234");
}

}  // namespace
}  // namespace qrv
