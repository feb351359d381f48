// The text form of file entries, written and read against lines typed in from the field
// table, and the date-time conversions behind its date fields.
#include "core/filetransfer/file_entry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace qrv {
namespace {

using namespace std::chrono;

// Builds an entry from plain values; both dates are day counts wrapped in DateTime, the same
// numbers the text form prints.
TQRVFile Entry(std::string name, std::int64_t size, std::int32_t type, std::string attr,
               double modified, double created) {
  TQRVFile entry;
  entry.FFileName = std::move(name);
  entry.FSize = size;
  entry.FItemType = type;
  entry.FAttr = std::move(attr);
  entry.FModifDate = DateTime(modified);
  entry.FCreateDate = DateTime(created);
  return entry;
}

void ExpectSameEntry(const TQRVFile& a, const TQRVFile& b) {
  EXPECT_EQ(a.FFileName, b.FFileName);
  EXPECT_EQ(a.FSize, b.FSize);
  EXPECT_EQ(a.FItemType, b.FItemType);
  EXPECT_EQ(a.FAttr, b.FAttr);
  // Dates come back to the 15 digits of the text: within a millisecond (1.16e-8 days).
  EXPECT_NEAR(a.FModifDate.Days(), b.FModifDate.Days(), 1e-8);
  EXPECT_NEAR(a.FCreateDate.Days(), b.FCreateDate.Days(), 1e-8);
}

// Each text is six fields joined by semicolons: name, size, item type, attributes, modified and
// created. Only a name holding a blank, semicolon, double quote or tab is quoted, with inner
// quotes doubled. Dates keep 15 significant digits: 40179.520833333336 has five integer digits, so
// ten decimals remain and it prints as 40179.5208333333.
TEST(FileEntryTextTest, WritesTheSixFieldsAndQuotesOnlyWhatNeedsIt) {
  const struct {
    const char* name;
    TQRVFile entry;
    std::string text;
  } cases[] = {
      {"plain file", Entry("C:\\Data\\a.txt", 1234, -1, "RA", 40179.520833333336, 40179),
       "C:\\Data\\a.txt;1234;-1;RA;40179.5208333333;40179"},
      {"no attributes: two delimiters in a row", Entry("C:\\a", 1, -1, "", 0.5, 0),
       "C:\\a;1;-1;;0.5;0"},
      {"space", Entry("C:\\My Files\\a b.txt", 0, -1, "", 0, 0),
       "\"C:\\My Files\\a b.txt\";0;-1;;0;0"},
      {"semicolon", Entry("C:\\a;b", 0, -1, "", 0, 0), "\"C:\\a;b\";0;-1;;0;0"},
      {"double quote doubled", Entry("say \"hi\"", 0, -1, "", 0, 0),
       "\"say \"\"hi\"\"\";0;-1;;0;0"},
      {"tab", Entry("a\tb", 0, -1, "", 0, 0), "\"a\tb\";0;-1;;0;0"},
      {"negative size", Entry("x", -5, -1, "", 0, 0), "x;-5;-1;;0;0"},
      {"largest size", Entry("x", INT64_MAX, -1, "", 0, 0), "x;9223372036854775807;-1;;0;0"},
      {"folder", Entry("/srv/data", 0, -2, "H", 45000.000011574073, 1),
       "/srv/data;0;-2;H;45000.0000115741;1"},
      {"drive", Entry("C:\\", 0, 3, "", 0, 0), "C:\\;0;3;;0;0"},
      {"parent", Entry("..", 0, -3, "", 0, 0), "..;0;-3;;0;0"},
      {"date before 1899-12-30", Entry("x", 0, -1, "", -1.25, 0), "x;0;-1;;-1.25;0"},
      {"fifteen significant digits", Entry("x", 0, -1, "", 2958465.9999884259, 0),
       "x;0;-1;;2958465.99998843;0"},
      {"non-ASCII is plain", Entry("C:\\\xC3\xA9t\xC3\xA9", 0, -1, "", 0, 0),
       "C:\\\xC3\xA9t\xC3\xA9;0;-1;;0;0"},
  };
  // Every case is checked both ways: the entry must write as the text, and the text must read back
  // to the entry within ExpectSameEntry's millisecond tolerance.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SerializeFile(c.entry), c.text);
    const auto read = UnserializeFile(c.text);
    ASSERT_TRUE(read.has_value());
    ExpectSameEntry(*read, c.entry);
  }
}

// The reader accepts more than the writer produces. Blanks around fields are trimmed, a trailing
// CR LF is dropped, and numbers may be quoted or carry an exponent. Fields after the sixth are
// ignored, even an unclosed quote there.
TEST(FileEntryTextTest, ReadsWhatOtherWritersProduce) {
  const struct {
    const char* name;
    std::string text;
    TQRVFile entry;
  } cases[] = {
      {"blanks around fields", "  a ; 1 ;-1; ; 0 ; 0 ", Entry("a", 1, -1, "", 0, 0)},
      {"line end after the last field", "a;1;-1;R;0;0\r\n", Entry("a", 1, -1, "R", 0, 0)},
      {"quoted numbers", "a;\"7\";\"-1\";;\"1.5\";0", Entry("a", 7, -1, "", 1.5, 0)},
      {"exponent in a date", "a;0;-1;;1e-07;4E2", Entry("a", 0, -1, "", 1e-7, 400)},
      {"fields after the sixth are ignored", "a;0;-1;;0;0;extra;more", Entry("a", 0, -1, "", 0, 0)},
      {"unclosed quote takes the rest", "a;0;-1;;0;0;\"open", Entry("a", 0, -1, "", 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = UnserializeFile(c.text);
    ASSERT_TRUE(read.has_value());
    ExpectSameEntry(*read, c.entry);
  }
}

// A line is refused when it has fewer than six fields, counting the empty one after a final
// delimiter. It is also refused when an unquoted blank splits the name, or the size does not fit
// 64 bits (9223372036854775808 is one past the largest), or the item type does not fit 32 bits, or
// a date is not a finite number written with a point.
TEST(FileEntryTextTest, RefusesLinesThatAreNotEntries) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"five fields", "a;0;-1;;0"},
      {"delimiter at the very end leaves an empty date", "a;0;-1;;0;"},
      {"size not a number", "a;big;-1;;0;0"},
      {"size with a fraction", "a;1.5;-1;;0;0"},
      {"size beyond 64 bits", "a;9223372036854775808;-1;;0;0"},
      {"item type beyond 32 bits", "a;0;4294967295;;0;0"},
      {"date with a comma", "a;0;-1;;1,5;0"},
      {"date not finite", "a;0;-1;;inf;0"},
      {"date not a number", "a;0;-1;;nan;0"},
      {"unquoted blank splits a name", "a b;0;-1;;0;0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(UnserializeFile(c.text).has_value());
  }
}

// Blanks at either end and a CR LF would be trimmed from an unquoted field, so these names survive
// only because the writer quotes them; reading the size back as 3 shows the quotes swallowed no
// delimiter.
TEST(FileEntryTextTest, NamesWithEveryKindOfSpecialCharacterComeBackUnchanged) {
  for (const std::string name :
       {"a\"\"b", "\";\"", " lead", "trail ", "\r\n", "a;b;c;d;e;f", "\"", "C:\\x \"y\"; z"}) {
    SCOPED_TRACE(name);
    const auto read = UnserializeFile(SerializeFile(Entry(name, 3, -1, "A", 1, 2)));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->FFileName, name);
    EXPECT_EQ(read->FSize, 3);
  }
}

// Letters come in the fixed order R, H, S, A, one for each true flag.
TEST(AttributeLettersTest, KeepTheirOrder) {
  EXPECT_EQ(AttributeLetters(true, true, true, true), "RHSA");
  EXPECT_EQ(AttributeLetters(false, true, false, true), "HA");
  EXPECT_EQ(AttributeLetters(false, false, false, false), "");
}

TEST(DateTimeTest, CountsDaysFrom1899WithTheTimeOfDayAsFraction) {
  const struct {
    const char* name;
    sys_time<milliseconds> time;
    double days;
  } cases[] = {
      {"Unix epoch", sys_days{1970y / 1 / 1}, 25569.0},
      {"day zero", sys_days{1899y / 12 / 30}, 0.0},
      {"noon and a half hour", sys_days{2010y / 1 / 1} + 12h + 30min, 40179.0 + 750.0 / 1440},
      {"before day zero keeps a positive time of day", sys_days{1899y / 12 / 29} + 6h, -1.25},
      {"the clock's own range", sys_days{1700y / 3 / 1}, -72987.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(DateTime::FromTimePoint(c.time).Days(), c.days);
    // Each value also converts back to the same millisecond.
    const auto back = DateTime(c.days).ToTimePoint();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(time_point_cast<milliseconds>(*back), c.time);
  }
}

TEST(DateTimeTest, RefusesValuesNoFileCanHave) {
  // Before the year 1, after 9999, and the first day, which the system clock cannot hold.
  for (const double days : {-693594.0, 2958466.0, -693593.0, 1e300, -1e300, std::nan(""),
                            std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(days);
    // Out-of-range, huge, NaN and infinite values give an empty optional instead of a time point.
    EXPECT_FALSE(DateTime(days).ToTimePoint().has_value());
  }
}

}  // namespace
}  // namespace qrv
