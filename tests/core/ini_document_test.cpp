// Language files in INI form: sections, comments, line ends, and the splitting of key lines.
#include "core/lang/ini_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qrv {
namespace {

using Lines = std::vector<std::string>;

// One SplitIniLine case; a nullopt key means no entry is expected, and value is then unused.
struct SplitCase {
  const char* name;
  std::string line;
  std::optional<std::string> key;  // nullopt: the line is ignored
  std::string value;
};

TEST(IniDocumentTest, SplitsKeyLines) {
  // Key and value are trimmed and only the first '=' splits; a value is unquoted only when it
  // starts and ends with a quote and is at least two long, doubled quotes inside become one, and
  // \n stays two characters.
  const SplitCase cases[] = {
      {"plain", "key=value", "key", "value"},
      {"no equals sign", "just text", std::nullopt, ""},
      {"equals sign first", "=value", std::nullopt, ""},
      {"blank key", " \t=value", std::nullopt, ""},
      {"blanks around key and value", "  key  =  value  ", "key", "value"},
      {"empty value", "key=", "key", ""},
      {"second equals sign is text", "a=b=c", "a", "b=c"},
      {"quotes removed", "key=\"two words\"", "key", "two words"},
      {"quotes keep blanks", "key=\"  padded \"", "key", "  padded "},
      {"doubled quote inside", "key=\"say \"\"hi\"\"\"", "key", "say \"hi\""},
      {"quote pair is empty text", "key=\"\"", "key", ""},
      {"lone quote stays", "key=\"", "key", "\""},
      {"unclosed quote stays", "key=\"open", "key", "\"open"},
      {"inner quotes without enclosing stay", "key=a \"b\" c", "key", "a \"b\" c"},
      {"line break kept for lookup", "key=one\\n;two", "key", "one\\n;two"},
      {"non-ASCII key and value", "cl\xC3\xA9=\xD0\x96", "cl\xC3\xA9", "\xD0\x96"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entry = SplitIniLine(c.line);
    ASSERT_EQ(entry.has_value(), c.key.has_value());
    // The assert above already matched presence, so this skip only avoids dereferencing an empty
    // entry.
    if (!entry) continue;
    EXPECT_EQ(entry->key, *c.key);
    EXPECT_EQ(entry->value, c.value);
  }
}

TEST(IniDocumentTest, ReadsSectionsCommentsAndEveryLineEnd) {
  const std::string text =
      "orphan=before any section\r\n"
      "[_system]\r\n"
      "language_id=1033\n"
      "; a comment\r"
      "   ; an indented comment\n"
      "\t\n"
      "[ _messages ]\r\n"
      "  a = first  \r\n"
      "b=second";  // no line end at the end of the file
  // Lines split on \r\n, \n and a lone \r; lines before the first section, comments and blank
  // lines are dropped, names and lines are trimmed, and section lookup ignores case.
  const IniDocument document = IniDocument::Parse(text);
  EXPECT_EQ(document.SectionNames(), (Lines{"_system", "_messages"}));
  EXPECT_EQ(document.SectionLines("_system"), (Lines{"language_id=1033"}));
  EXPECT_EQ(document.SectionLines("_messages"), (Lines{"a = first", "b=second"}));
  EXPECT_TRUE(document.HasSection("_MESSAGES"));
  EXPECT_FALSE(document.HasSection("orphan"));
  EXPECT_TRUE(document.SectionLines("missing").empty());
}

TEST(IniDocumentTest, SectionSeenAgainContinuesTheEarlierOne) {
  const IniDocument document = IniDocument::Parse(
      "[TfmMain]\n"
      "a.text=1\n"
      "[Other]\n"
      "x=y\n"
      "[tfmmain]\n"
      "b.text=2\n");
  // A repeated name in any case appends to the first section, which keeps its first spelling and
  // place.
  EXPECT_EQ(document.SectionNames(), (Lines{"TfmMain", "Other"}));
  EXPECT_EQ(document.SectionLines("TFMMAIN"), (Lines{"a.text=1", "b.text=2"}));
}

TEST(IniDocumentTest, BracketsInsideTextAreNotSections) {
  const IniDocument document = IniDocument::Parse(
      "[s]\n"
      "key=[not a section]\n"
      "[half\n"
      "[]\n"
      "in the unnamed section=1\n");
  // Only a whole line in brackets opens a section, so "[half" stays a line of s, and "[]" opens a
  // section named "".
  EXPECT_EQ(document.SectionLines("s"), (Lines{"key=[not a section]", "[half"}));
  EXPECT_EQ(document.SectionLines(""), (Lines{"in the unnamed section=1"}));
}

TEST(IniDocumentTest, ReadStringTakesTheLastEqualKey) {
  const IniDocument document = IniDocument::Parse(
      "[_system]\n"
      "language_id=1031\n"
      "LANGUAGE_ID = \"1049\"\n"
      "other=1\n");
  // Section and key match without case, the last equal key wins, and its quotes are removed.
  EXPECT_EQ(document.ReadString("_SYSTEM", "language_id"), "1049");
  EXPECT_EQ(document.ReadString("_system", "missing", "fallback"), "fallback");
  // A missing section or key yields the fallback, which is empty when none is given.
  EXPECT_EQ(document.ReadString("missing", "language_id"), "");
}

TEST(IniDocumentTest, EmptyAndCommentOnlyTextsHaveNoSections) {
  for (const char* text : {"", "\r\n\r\n", "; only a comment", "no section=1"}) {
    SCOPED_TRACE(text);
    // A key line with no section before it also yields no section name.
    EXPECT_TRUE(IniDocument::Parse(text).SectionNames().empty());
  }
}

}  // namespace
}  // namespace qrv
