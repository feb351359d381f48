// Captions name the same entry whatever blanks surround them and whatever case their
// letters have, in the scripts administrators name computers in.
#include "core/addressbook/caption_compare.h"

#include <gtest/gtest.h>

namespace qrv {
namespace {

struct CaptionCase {
  const char* a;
  const char* b;
  bool same;
};

TEST(CaptionCompareTest, SameCaption) {
  const CaptionCase cases[] = {
      {"Server", "server", true},
      {"  Server\t", "SERVER", true},
      {"B\xC3\x9CRO", "b\xC3\xBCro", true},                                            // Ü / ü
      {"\xC5\x81\xC3\x93\xC4\x8E\xC5\xB9", "\xC5\x82\xC3\xB3\xC4\x8F\xC5\xBA", true},  // ŁÓĎŹ
      {"\xC5\xB8", "\xC3\xBF", true},                                                  // Ÿ / ÿ
      {"\xCE\xA3\xCE\x95\xCE\xA1", "\xCF\x83\xCE\xB5\xCF\x81", true},  // ΣΕΡ / σερ
      {"\xD0\x9F\xD0\x9A", "\xD0\xBF\xD0\xBA", true},                  // ПК / пк
      {"\xD0\x81", "\xD1\x91", true},                                  // Ё / ё
      {"\xC3\x97", "\xC3\xB7", false},                                 // × is not a letter
      {"\xC4\xB0", "i", false},          // İ has no one-letter small form
      {"Server 1", "Server  1", false},  // blanks inside count
      {"Server", "Servers", false},
      {"", "   ", true},
      {"\xFF\xFE", "\xFF\xFE", true},  // not UTF-8: compared as it is
      {"\xC3", "\xC3", true},          // a cut sequence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(SameCaption(c.a, c.b), c.same);
  }
}

TEST(CaptionCompareTest, TrimmedTextRemovesControlCharactersAndBlanksOnly) {
  EXPECT_EQ(TrimmedText("\r\n\t x y \x01"), "x y");
  EXPECT_EQ(TrimmedText("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // UTF-8 bytes stay
  EXPECT_EQ(TrimmedText(""), "");
}

}  // namespace
}  // namespace qrv
