// Base64 coding and MD5 digests of texts and bytes.
#include <gtest/gtest.h>

#include <string>

#include "core/wire/base64_digest.h"

namespace qrv {
namespace {

std::span<const std::uint8_t> AsBytes(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

struct Base64Case {
  std::string bytes;
  std::string base64;
};

// RFC 4648, section 10, and three bytes that reach both ends of the alphabet.
const Base64Case kBase64Vectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"\xFB\xFF\xBF", "+/+/"},
    {std::string("\x00\x10\x83", 3), "ABCD"},
};

TEST(Base64Test, BytesBothWays) {
  for (const auto& c : kBase64Vectors) {
    SCOPED_TRACE(c.base64);
    EXPECT_EQ(EncodeBytesBase64(AsBytes(c.bytes)), c.base64);
    ByteBuffer decoded(std::string_view("stale contents"));
    decoded.Seek(3);
    ASSERT_TRUE(DecodeBytesBase64(c.base64, decoded));
    EXPECT_EQ(decoded.ToString(), c.bytes);
    EXPECT_EQ(decoded.Position(), c.bytes.size());
  }
}

TEST(Base64Test, BufferIsEncodedFromItsFirstByte) {
  ByteBuffer buffer(std::string_view("foobar"));
  buffer.Seek(4);
  EXPECT_EQ(EncodeBytesBase64(buffer), "Zm9vYmFy");
}

TEST(Base64Test, TextIsEncodedAsUtf16Le) {
  const Base64Case cases[] = {
      {"", ""},
      {"A", "QQA="},             // 41 00
      {"\xC3\xA9", "6QA="},      // U+00E9: E9 00
      {"ab", "YQBiAA=="},        // 61 00 62 00
      {"\xE2\x82\xAC", "rCA="},  // U+20AC: AC 20
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base64);
    EXPECT_EQ(EncodeTextBase64(c.bytes), c.base64);
    EXPECT_EQ(DecodeTextBase64(c.base64), c.bytes);
  }
}

TEST(Base64Test, LineBreaksAndBlanksAreIgnored) {
  const char* inputs[] = {"Zm9v\r\nYmFy", "Zm9vYmFy\r\n", "Zm9v\nYmFy\n", " Zm9v\tYm Fy "};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    ByteBuffer decoded;
    ASSERT_TRUE(DecodeBytesBase64(input, decoded));
    EXPECT_EQ(decoded.ToString(), "foobar");
  }
  EXPECT_EQ(DecodeTextBase64("QQ\r\nA="), "A");
}

TEST(Base64Test, MalformedInputIsRejected) {
  const char* inputs[] = {
      "Zm9",       // not a whole group
      "Zg",        // padding missing
      "Zg=",       // padding short
      "=",         //
      "====",      // padding only
      "Z===",      // too much padding
      "Zm=v",      // "=" inside a group
      "Zg==Zg==",  // "=" before the end
      "Zh==",      // unused bits set: not what any encoder writes
      "Zm9=",      //
      "Zm9v!",     // outside the alphabet
      "Zm-_",      // the URL-safe alphabet
      "Zm9\x80",   // a byte from 0x80 up
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    ByteBuffer decoded(std::string_view("stale"));
    EXPECT_FALSE(DecodeBytesBase64(input, decoded));
    EXPECT_TRUE(decoded.Empty());
    EXPECT_EQ(DecodeTextBase64(input), std::nullopt);
  }
  // Well-formed Base64 of an odd number of bytes cannot be UTF-16 text.
  EXPECT_EQ(DecodeTextBase64("QUJD"), std::nullopt);
}

TEST(DigestTest, BytesDigestMatchesRfc1321) {
  const struct {
    std::string message;
    std::string digest;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(BytesDigest(AsBytes(c.message)), c.digest);
  }
}

TEST(DigestTest, TextDigestHashesUtf16LeBytes) {
  EXPECT_EQ(TextDigest(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(TextDigest("a"), "4144E195F46DE78A3623DA7364D04F11");    // 61 00
  EXPECT_EQ(TextDigest("abc"), "CE1473CF80C6B3FDA8E3DFC006ADC315");  // 61 00 62 00 63 00
  EXPECT_EQ(TextDigest("\xC3\xA9\xE2\x82\xAC"), "F5F1EC1F282573BF79778B3F0ECA7402");  // E9 00 AC 20
}

}  // namespace
}  // namespace qrv
