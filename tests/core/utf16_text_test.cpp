// UTF-16LE text as it travels inside blocks.
#include <gtest/gtest.h>

#include "core/wire/text_encoding.h"

namespace qrv {
namespace {

struct Utf16Case {
  const char* name;
  std::string utf8;
  std::string utf16le;  // the bytes on the wire, typed in by hand
};

TEST(Utf16TextTest, EncodesLittleEndianWithoutBomOrTerminator) {
  const Utf16Case cases[] = {
      {"empty", "", ""},
      {"one letter", "A", std::string("A\0", 2)},
      {"latin-1", "\xC3\xA9", std::string("\xE9\x00", 2)},                 // U+00E9
      {"cyrillic", "\xD0\x96", std::string("\x16\x04", 2)},                // U+0416
      {"astral", "\xF0\x9F\x98\x80", std::string("\x3D\xD8\x00\xDE", 4)},  // U+1F600
      {"embedded nul", std::string("a\0b", 3), std::string("a\0\0\0b\0", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16LeBytes(c.utf8), c.utf16le);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.utf16le.data());
    EXPECT_EQ(ReadUtf16Text({bytes, c.utf16le.size()}), c.utf8);
  }
}

TEST(Utf16TextTest, BadInputBecomesReplacementCharacters) {
  // A lone continuation byte, a truncated sequence and an encoded surrogate are not UTF-8.
  EXPECT_EQ(Utf8ToUtf16("a\x80z"), u"a\uFFFDz");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // over-long "/"
  // An unpaired surrogate from a peer reads as U+FFFD; an odd last byte is ignored.
  const std::uint8_t unpaired[] = {0x00, 0xD8, 0x41, 0x00, 0x42};
  EXPECT_EQ(ReadUtf16Text(unpaired),
            "\xEF\xBF\xBD"
            "A");
}

TEST(Utf16TextTest, WriteGoesToTheBufferPosition) {
  ByteBuffer buffer(std::string_view("XXXX"));
  buffer.Seek(2);
  WriteUtf16Text(buffer, "hi");
  EXPECT_EQ(buffer.ToString(), std::string("XXh\0i\0", 6));
}

}  // namespace
}  // namespace qrv
