// ANSI code page conversion, ANSI text and ANSI string lists.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/ansi_code_page.h"
#include "core/wire/text_encoding.h"

namespace qrv {
namespace {

using platform::AnsiCodePage;

// Views the string's bytes as unsigned bytes without copying them, so the span is only valid while
// that string lives unchanged. It lets the readers below take input written as string literals.
std::span<const std::uint8_t> AsBytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// One conversion case. SCOPED_TRACE prints the name when an expectation fails. The two forms are
// std::string rather than C strings, so an embedded NUL survives when it is built with an explicit
// length, as in the "embedded nul" case.
struct AnsiCase {
  const char* name;
  std::string utf8;
  std::string ansi;  // the code page's bytes, typed in from its table
};

// Every case in `both` is checked in both directions, so each input here must be exactly
// representable in the code page; inputs that lose characters belong in the next test.
TEST(AnsiCodePageTest, Windows1252IsTheDefault) {
  const AnsiCodePage codePage;
  EXPECT_EQ(codePage.Name(), "WINDOWS-1252");
  const AnsiCase both[] = {
      {"empty", "", ""},
      {"ASCII", "Pass word!", "Pass word!"},
      {"e acute", "caf\xC3\xA9", "caf\xE9"},
      {"euro sign",
       "\xE2\x82\xAC"
       "5",
       "\x80"
       "5"},
      {"curly quotes", "\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"},
      {"y diaeresis", "\xC3\xBF", "\xFF"},
      {"embedded nul", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : both) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codePage.FromUtf8(c.utf8), c.ansi);
    // ToUtf8 must undo FromUtf8 exactly, including for the empty string and the embedded NUL.
    EXPECT_EQ(codePage.ToUtf8(c.ansi), c.utf8);
  }
}

// Only FromUtf8 is checked, because the marks lose information. The cases show a character that
// exists but is missing from the page gives one mark, even a four-byte one. Each byte of broken
// UTF-8 gives its own mark: the truncated tail gives two, the encoded surrogate three.
TEST(AnsiCodePageTest, UnrepresentableAndInvalidInputBecomeQuestionMarks) {
  const AnsiCodePage codePage("WINDOWS-1252");
  const AnsiCase toAnsi[] = {
      {"cyrillic letter", "x\xD0\x96y", "x?y"},
      {"one mark for an astral character", "\xF0\x9F\x98\x80", "?"},
      {"stray continuation byte", "a\x80z", "a?z"},
      {"invalid lead byte", "\xFF\xFE", "??"},
      {"truncated sequence at the end", "\xC3\xA9\xE2\x82", "\xE9??"},
      {"encoded surrogate", "\xED\xA0\x80", "???"},
  };
  for (const auto& c : toAnsi) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codePage.FromUtf8(c.utf8), c.ansi);
  }
}

// Converting all 256 byte values to UTF-8 and back must give the same bytes. That holds only if no
// byte turns into a replacement character on the way out.
TEST(AnsiCodePageTest, EveryWindows1252ByteSurvivesARoundTrip) {
  const AnsiCodePage codePage;
  // The five bytes the code page leaves undefined read as the C1 controls of the same value.
  EXPECT_EQ(codePage.ToUtf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  // The reverse of the line above: those C1 characters map back to the five bytes, which closes
  // the round trip for the gaps.
  EXPECT_EQ(codePage.FromUtf8("\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"), "\x81\x8D\x8F\x90\x9D");
  // Other C1 controls are not in the code page.
  EXPECT_EQ(codePage.FromUtf8("\xC2\x80\xC2\x9F"), "??");
  // Holds every byte value 0..255 once, including NUL and the five gap bytes.
  std::string allBytes;
  for (int b = 0; b < 256; ++b)
    allBytes.push_back(static_cast<char>(b));
  EXPECT_EQ(codePage.FromUtf8(codePage.ToUtf8(allBytes)), allBytes);
}

// Named pages other than the default, including a multi-byte one.
TEST(AnsiCodePageTest, OtherCodePages) {
  const AnsiCodePage cyrillic("WINDOWS-1251");
  EXPECT_EQ(cyrillic.FromUtf8("\xD0\x96\xD0\xB6"), "\xC6\xE6");  // Ж ж
  EXPECT_EQ(cyrillic.ToUtf8("\xC6"), "\xD0\x96");
  EXPECT_EQ(cyrillic.FromUtf8("\xC3\xA9"), "?");  // é is not in 1251
  // 0x98 is undefined in 1251 and only 1252's gaps get the C1 mapping.
  EXPECT_EQ(cyrillic.ToUtf8("a\x98"
                            "b"),
            "a\xEF\xBF\xBD"
            "b");

  // In CP932 one character can take two bytes, and ASCII stays a single byte next to it, so
  // lengths in bytes and characters differ.
  const AnsiCodePage japanese("CP932");
  EXPECT_EQ(japanese.FromUtf8("\xE6\x97\xA5"
                              "A"),
            "\x93\xFA"
            "A");  // 日 A
  EXPECT_EQ(japanese.ToUtf8("\x93\xFA"
                            "A"),
            "\xE6\x97\xA5"
            "A");
  // A lead byte whose trail byte is missing at the end.
  EXPECT_EQ(japanese.ToUtf8("A\x93"), "A\xEF\xBF\xBD");
}

// Unknown names and the empty name are rejected. Names carrying a converter suffix are rejected
// too, so no page that transliterates or drops characters can be built.
TEST(AnsiCodePageTest, UnknownNamesAreRejected) {
  for (const char* name : {"NO-SUCH-CODE-PAGE", "", "WINDOWS-1252//TRANSLIT", "CP1252//IGNORE"}) {
    SCOPED_TRACE(name);
    // The braces build a temporary, so the throw must come from the constructor itself and not
    // from a later conversion.
    EXPECT_THROW(AnsiCodePage{name}, std::invalid_argument);
  }
}

// Four threads share one const code page and convert 500 times each, so conversions on a shared
// const object must give the same results at once.
TEST(AnsiCodePageTest, ConvertsFromManyThreadsAtOnce) {
  const AnsiCodePage codePage;
  const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC \xD0\x96";
  const std::string ansi = "caf\xE9 \x80 ?";
  // One counter per thread. Each thread writes only its own element, so the counters need no
  // locking.
  std::vector<int> failures(4, 0);
  {
    // jthread joins in its destructor, so leaving the enclosing block waits for all four threads
    // before `failures` is read.
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < failures.size(); ++t) {
      // t is captured by value because the loop variable changes; everything else is shared by
      // reference.
      threads.emplace_back([&, t] {
        for (int i = 0; i < 500; ++i) {
          // The ToUtf8 result keeps the '?' because the Cyrillic letter was already lost on the
          // way to ANSI, so the round trip is not the identity here.
          if (codePage.FromUtf8(utf8) != ansi ||
              codePage.ToUtf8(ansi) != "caf\xC3\xA9 \xE2\x82\xAC ?") {
            ++failures[t];
          }
        }
      });
    }
  }
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// Writing starts at the buffer's position and overwrites. Seeking to 2 in "XXXX" and writing two
// characters that each become one ANSI byte replaces the last two X. The size stays 4 and the
// position ends at 4.
TEST(AnsiTextTest, WritesAtTheBufferPositionAndReads) {
  const AnsiCodePage codePage;
  ByteBuffer buffer(std::string_view("XXXX"));
  buffer.Seek(2);
  WriteAnsiText(buffer, "\xC3\xA9\xE2\x82\xAC", codePage);
  EXPECT_EQ(buffer.ToString(), "XX\xE9\x80");
  EXPECT_EQ(buffer.Position(), 4u);
  EXPECT_EQ(ReadAnsiText(AsBytes("\xE9\x80"), codePage), "\xC3\xA9\xE2\x82\xAC");
}

// Each item gets CR LF, the last and empty ones included, so three items give three line ends. An
// empty list writes no bytes at all.
TEST(AnsiTextTest, StringListEndsEveryItemWithCrLf) {
  const AnsiCodePage codePage;
  ByteBuffer buffer;
  WriteAnsiStringList(buffer, {"caf\xC3\xA9", "", "x"}, codePage);
  EXPECT_EQ(buffer.ToString(), "caf\xE9\r\n\r\nx\r\n");

  ByteBuffer empty;
  WriteAnsiStringList(empty, {}, codePage);
  EXPECT_TRUE(empty.Empty());
}

// Reading accepts CR LF or a lone LF as a line end. A final item without a line end is kept, and a
// lone CR stays inside its item. Empty input gives no items, while a single line end gives one
// empty item.
TEST(AnsiTextTest, ReadsStringLists) {
  const AnsiCodePage codePage;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"empty input", "", {}},
      {"CR LF after every item", "a\r\n\xE9\r\n", {"a", "\xC3\xA9"}},
      {"lone LF", "a\nb\n", {"a", "b"}},
      {"last item without line end", "a\r\nb", {"a", "b"}},
      {"empty items", "\r\n\r\nz\r\n", {"", "", "z"}},
      {"one empty line", "\r\n", {""}},
      {"lone CR is part of the item", "a\rb\r", {"a\rb\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each item is converted from the code page back to UTF-8, as the é case shows.
    EXPECT_EQ(ReadAnsiStringList(AsBytes(c.bytes), codePage), c.items);
  }
}

}  // namespace
}  // namespace qrv
