// The filter from interpreter output to shown text: each class of control character, each
// kind of sequence, and every sequence split at every byte between two pieces.
#include "core/tools/terminal_text_filter.h"

#include <gtest/gtest.h>

namespace qrv {
namespace {

struct Case {
  const char* name;
  std::string input;
  std::string shown;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain text", "abc", "abc"},
      {"CR LF ends a line", "a\r\nb", "a\nb"},
      {"LF ends a line", "a\nb", "a\nb"},
      {"lone CR dropped", "a\rb", "ab"},
      {"CR CR LF", "a\r\r\nb", "a\nb"},
      {"BS, BEL and NUL dropped", std::string("a\bb\a\0c", 7), "abc"},
      {"TAB stays", "a\tb", "a\tb"},
      {"other C0 shown as pictures", "\x01\x1A\x1F", "\xE2\x90\x81\xE2\x90\x9A\xE2\x90\x9F"},
      {"DEL shown", "\x7F", "\xE2\x90\xA1"},
      {"C1 shown",
       "a\xC2\x85"
       "b",
       "a\xE2\x90\xA6"
       "b"},
      {"CSI colour", "\x1B[1;31mred\x1B[0m", "red"},
      {"CSI with private marker", "\x1B[?25lx", "x"},
      {"8-bit CSI shows as a control",
       "\xC2\x9B"
       "2Jx",
       "\xE2\x90\xA6"
       "2Jx"},
      {"OSC ended by BEL", "\x1B]0;title\x07x", "x"},
      {"OSC ended by ST", "\x1B]0;title\x1B\\x", "x"},
      {"OSC ended by 8-bit ST", "\x1B]0;t\xC2\x9Cx", "x"},
      {"DCS", "\x1BPq#0\x1B\\x", "x"},
      {"APC", "\x1B_hidden\x1B\\x", "x"},
      {"8-bit OSC shows as a control",
       "\xC2\x9D"
       "0;t\x07x",
       "\xE2\x90\xA6"
       "0;tx"},
      {"ESC x",
       "\x1B"
       "7a\x1B"
       "8",
       "a"},
      {"ESC with intermediate", "\x1B(Bx", "x"},
      {"ESC before a control", "\x1B\nx", "\nx"},
      {"CSI broken by a control", "\x1B[1\nx", "\nx"},
      {"non-ASCII text", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"bad UTF-8",
       "a\xFF"
       "b\xC3",
       "a\xEF\xBF\xBD"
       "b"},  // the cut character waits
  };
  return cases;
}

TEST(TerminalTextFilterTest, EachClassOfControlWhole) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    TerminalTextFilter filter;
    EXPECT_EQ(filter.Filter(c.input), c.shown);
  }
}

TEST(TerminalTextFilterTest, EachCaseSplitAtEveryByte) {
  for (const Case& c : Cases()) {
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
      TerminalTextFilter filter;
      std::string shown;
      filter.Filter(std::string_view(c.input).substr(0, cut), shown);
      filter.Filter(std::string_view(c.input).substr(cut), shown);
      EXPECT_EQ(shown, c.shown);
    }
  }
}

TEST(TerminalTextFilterTest, EveryByteApartAsItsOwnPiece) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    TerminalTextFilter filter;
    std::string shown;
    for (const char byte : c.input)
      filter.Filter(std::string_view(&byte, 1), shown);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(TerminalTextFilterTest, UnterminatedStringIsCutAfterItsLimit) {
  TerminalTextFilter filter;
  const std::string hidden(TerminalTextFilter::kMaxStringSequence, 'h');
  EXPECT_EQ(filter.Filter("\x1B]" + hidden), "");
  EXPECT_EQ(filter.Filter("visible"), "visible");  // beyond the limit, text shows again
  EXPECT_EQ(filter.Filter("\x1B]0;t\x07ok"), "ok");
}

TEST(TerminalTextFilterTest, LongControlSequenceIsGivenUp) {
  TerminalTextFilter filter;
  const std::string parameters(TerminalTextFilter::kMaxControlSequence + 10, '1');
  const std::string shown = filter.Filter("\x1B[" + parameters + "m");
  EXPECT_EQ(shown, std::string(10, '1') + "m");
}

TEST(TerminalTextFilterTest, ResetForgetsAnOpenSequence) {
  TerminalTextFilter filter;
  EXPECT_EQ(filter.Filter("\x1B]0;never ended"), "");
  filter.Reset();
  EXPECT_EQ(filter.Filter("text"), "text");
}

}  // namespace
}  // namespace qrv
