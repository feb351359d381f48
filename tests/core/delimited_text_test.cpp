// Comma text and the ";"-delimited text of file entries: writing, reading and round trips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/wire/delimited_text.h"

namespace qrv {
namespace {

using Items = std::vector<std::string>;

struct JoinCase {
  const char* name;
  Items items;
  std::string text;
};

// These cases show that an item is quoted only when it is empty and alone, or holds a blank,
// control byte, quote or comma. A lone empty item must be quoted because empty text splits to no
// items. Two empty items need no quotes, because "," already splits into two.
TEST(DelimitedTextTest, JoinQuotesOnlyWhatNeedsIt) {
  const JoinCase cases[] = {
      {"no items", {}, ""},
      {"one empty item", {""}, "\"\""},
      {"two empty items", {"", ""}, ","},
      {"plain", {"a", "bc"}, "a,bc"},
      {"empty middle", {"a", "", "b"}, "a,,b"},
      {"empty last", {"a", ""}, "a,"},
      {"space", {"a b"}, "\"a b\""},
      {"comma", {"x,y", "z"}, "\"x,y\",z"},
      {"quote doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {"lone quote", {"\""}, "\"\"\"\""},
      {"tab", {"a\tb"}, "\"a\tb\""},
      {"line end", {"a\r\nb"}, "\"a\r\nb\""},
      {"nul", {std::string("a\0b", 3)}, std::string("\"a\0b\"", 5)},
      {"semicolon is plain here", {"a;b"}, "a;b"},
      {"non-ASCII is plain", {"\xC3\xA9t\xC3\xA9", "\xD0\x96"}, "\xC3\xA9t\xC3\xA9,\xD0\x96"},
      {"non-ASCII quoted", {"caf\xC3\xA9 au lait"}, "\"caf\xC3\xA9 au lait\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ToCommaText joins with ','; a ';' is not special, so it stays unquoted.
    EXPECT_EQ(ToCommaText(c.items), c.text);
  }
}

// With ';' as the delimiter, the ';' inside an item forces quotes and a ',' does not. The empty
// attributes field is written as nothing between two delimiters.
TEST(DelimitedTextTest, JoinWithSemicolonLikeAFileEntry) {
  // Name with a space, size, item type, no attributes, two dates.
  EXPECT_EQ(JoinDelimitedText({"My File.txt", "1024", "-1", "", "40179.5208333333", "0"}, ';'),
            "\"My File.txt\";1024;-1;;40179.5208333333;0");
  EXPECT_EQ(JoinDelimitedText({"a;b", "c,d"}, ';'), "\"a;b\";c,d");
}

struct SplitCase {
  const char* name;
  std::string text;
  Items items;
};

TEST(DelimitedTextTest, SplitCommaText) {
  // Outside quotes, spaces, tabs, line ends and other control bytes all end a field, the same as
  // the delimiter does. Bytes of 0x80 and above count as ordinary text. An opening quote with no
  // closing quote runs to the end of the text. Text straight after a closing quote starts a new
  // item.
  const SplitCase cases[] = {
      {"empty text", "", {}},
      {"only blanks", " \t\r\n", {}},
      {"pair of quotes", "\"\"", {""}},
      {"plain", "a,bc", {"a", "bc"}},
      {"empty middle", "a,,b", {"a", "", "b"}},
      {"leading delimiter", ",a", {"", "a"}},
      {"lone delimiter", ",", {"", ""}},
      {"trailing delimiter", "a,", {"a", ""}},
      // Only a delimiter that is the very last character adds an empty item.
      {"delimiter then blanks", "a, ", {"a"}},
      {"blanks around fields", "  a , b\t,\r\nc  ", {"a", "b", "c"}},
      {"unquoted space splits", "a b,c", {"a", "b", "c"}},
      {"quoted space", "\"a b\",c", {"a b", "c"}},
      {"doubled quote", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"quoted comma", "\"x,y\",z", {"x,y", "z"}},
      {"quoted empty then more", "\"\",a", {"", "a"}},
      {"unterminated quote", "a,\"b c", {"a", "b c"}},
      {"unterminated after doubled", "\"b\"\"", {"b\""}},
      {"text after closing quote", "\"ab\"cd,e", {"ab", "cd", "e"}},
      {"quote inside unquoted field", "ab\"c,d", {"ab\"c", "d"}},
      {"control characters split",
       "a\x01"
       "b\x1F"
       "c",
       {"a", "b", "c"}},
      {"non-ASCII never blank",
       "\xC3\xA9t\xC3\xA9,\xE2\x82\xAC\xA0",
       {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC\xA0"}},
      {"semicolon is plain here", "a;b", {"a;b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // FromCommaText matches SplitDelimitedText with ',' for every case here.
    EXPECT_EQ(FromCommaText(c.text), c.items);
  }
}

// The same rules apply with ';' as the delimiter: ';' now splits and ',' is kept as text.
TEST(DelimitedTextTest, SplitSemicolonText) {
  const SplitCase cases[] = {
      {"file entry without attributes",
       "\"My File.txt\";1024;-1;;40179.5208333333;0",
       {"My File.txt", "1024", "-1", "", "40179.5208333333", "0"}},
      {"comma is plain here", "a,b;c", {"a,b", "c"}},
      {"quoted semicolon", "\"a;b\";c", {"a;b", "c"}},
      {"trailing delimiter", "x;-2;", {"x", "-2", ""}},
      {"blanks around fields", " x ;\t-1 ; R ", {"x", "-1", "R"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitDelimitedText(c.text, ';'), c.items);
  }
}

// Split must undo Join for every list and both delimiters. This covers the empty list against a
// single empty item, and items whose edge blanks, quotes, delimiters, control bytes and NUL only
// survive because Join quotes them.
TEST(DelimitedTextTest, AwkwardListsRoundTrip) {
  const Items lists[] = {
      {},
      {""},
      {"", ""},
      {"", "", ""},
      {"a", ""},
      {"", "a"},
      {" leading", "trailing ", " both "},
      {"\"", "\"\"", "\"quoted\"", "a\"b"},
      {",", ";", ",;", "a,b;c"},
      {"line\r\nbreak", "tab\there", std::string("nul\0in", 6), "\x7F"},
      {"\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80", "\xD0\x96\xD0\x96"},
  };
  for (const char delimiter : {',', ';'}) {
    for (const auto& items : lists) {
      const std::string text = JoinDelimitedText(items, delimiter);
      // The trace shows the joined text, so a failing list can be read from the output.
      SCOPED_TRACE(testing::Message() << "delimiter " << delimiter << ", text [" << text << "]");
      EXPECT_EQ(SplitDelimitedText(text, delimiter), items);
    }
  }
}

}  // namespace
}  // namespace qrv
