// Language files in every encoding they may have: UTF-8 with or without a byte-order mark and
// UTF-16 in either byte order with one; damaged bytes never stop the texts that survived.
#include "core/lang/text_file_decoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/lang/lng_files_manager.h"
#include "core/lang/text_messages.h"

namespace qrv {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;  // typed in by hand
  std::string text;
  TextFileEncoding encoding;
};

TEST(TextFileDecodingTest, DetectsTheByteOrderMark) {
  const DecodeCase cases[] = {
      {"empty file", "", "", TextFileEncoding::kUtf8},
      {"UTF-8 without mark", "a=\xC3\xA9", "a=\xC3\xA9", TextFileEncoding::kUtf8},
      {"UTF-8 mark only", "\xEF\xBB\xBF", "", TextFileEncoding::kUtf8WithBom},
      {"UTF-8 with mark", "\xEF\xBB\xBF[s]", "[s]", TextFileEncoding::kUtf8WithBom},
      {"UTF-16LE", std::string("\xFF\xFE[\0s\0]\0\xE9\0", 10), "[s]\xC3\xA9",
       TextFileEncoding::kUtf16Le},
      {"UTF-16BE", std::string("\xFE\xFF\0[\0s\0]\x04\x16", 10), "[s]\xD0\x96",
       TextFileEncoding::kUtf16Be},
      {"UTF-16LE surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80",
       TextFileEncoding::kUtf16Le},
      {"UTF-16LE mark only", "\xFF\xFE", "", TextFileEncoding::kUtf16Le},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedTextFile decoded = DecodeTextFile(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.encoding, c.encoding);
  }
}

TEST(TextFileDecodingTest, DamagedBytesBecomeReplacementCharacters) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  const DecodeCase cases[] = {
      {"invalid UTF-8 byte", "a=\xFF\n", "a=" + kReplacement + "\n", TextFileEncoding::kUtf8},
      {"truncated UTF-8 sequence", "a=\xC3", "a=" + kReplacement, TextFileEncoding::kUtf8},
      {"odd last UTF-16 byte",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "a", TextFileEncoding::kUtf16Le},
      {"unpaired surrogate", std::string("\xFF\xFE\x00\xD8x\0", 6), kReplacement + "x",
       TextFileEncoding::kUtf16Le},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedTextFile decoded = DecodeTextFile(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.encoding, c.encoding);
  }
}

// The same small language file saved in four encodings (tests/data/lang) reads the same.
TEST(TextFileDecodingTest, FixtureFilesInEveryEncodingGiveTheSameTexts) {
  const char* dataFolder = std::getenv("QUORVANE_TEST_DATA");
  ASSERT_NE(dataFolder, nullptr);
  for (const char* file : {"utf8.lng", "utf8_bom.lng", "utf16le_bom.lng", "utf16be_bom.lng"}) {
    SCOPED_TRACE(file);
    const IniFileLoad load = LoadIniFile(std::filesystem::path(dataFolder) / "lang" / file);
    ASSERT_TRUE(load.result) << load.result.description;
    EXPECT_EQ(load.document->ReadString("_system", "language_id"), "1031");
    TTextMessages messages;
    messages.LoadFromStrings(load.document->SectionLines("_messages"));
    EXPECT_EQ(messages.Text("GREETING"),
              "Gr\xC3\xBC\xC3\x9F"
              "e\r\naus \"K\xC3\xB6ln\" \xF0\x9F\x8C\x8D");
  }
}

}  // namespace
}  // namespace qrv
