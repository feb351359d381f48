// Session keys: the key lengths each cipher takes, and generation.
#include "core/wire/session_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qrv {
namespace {

TEST(SessionKeyTest, TakesExactlyTheKeyBytesItsCipherSends) {
  struct Case {
    SessionCipher cipher;
    std::size_t length;
    bool accepted;
  };
  // RC4-40 accepts only 5 bytes, and AES-256 only 32. The 16-byte RC4 case and every other length
  // must throw invalid_argument.
  const Case cases[] = {
      {SessionCipher::kRc4_40, 5, true},   {SessionCipher::kRc4_40, 0, false},
      {SessionCipher::kRc4_40, 4, false},  {SessionCipher::kRc4_40, 16, false},  // salted length
      {SessionCipher::kAes256, 32, true},  {SessionCipher::kAes256, 5, false},
      {SessionCipher::kAes256, 16, false}, {SessionCipher::kAes256, 33, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "cipher " << static_cast<int>(c.cipher) << ", " << c.length << " bytes");
    std::vector<std::uint8_t> bytes(c.length);
    // Bytes 1, 2, 3 and so on, so the round trip compares distinct values in order.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i + 1);
    if (c.accepted) {
      const SessionKey key(c.cipher, bytes);
      // An accepted key returns exactly the bytes it was given, and that length is the one
      // SessionKeyLength reports.
      EXPECT_EQ(std::vector(key.KeyBytes().begin(), key.KeyBytes().end()), bytes);
      EXPECT_EQ(SessionKeyLength(c.cipher), c.length);
    } else {
      EXPECT_THROW(SessionKey(c.cipher, bytes), std::invalid_argument);
    }
  }
}

TEST(SessionKeyTest, GeneratesFreshKeysOfTheCiphersLength) {
  for (const auto cipher : {SessionCipher::kRc4_40, SessionCipher::kAes256}) {
    SCOPED_TRACE(static_cast<int>(cipher));
    // Each Generate call must return a key that is not null, carries the requested cipher, has
    // that cipher's length, is not revoked, and differs from the other call's key.
    const auto first = SessionKey::Generate(cipher);
    const auto second = SessionKey::Generate(cipher);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Cipher(), cipher);
    EXPECT_EQ(first->KeyBytes().size(), SessionKeyLength(cipher));
    EXPECT_FALSE(first->IsRevoked());
    // Two 40-bit keys collide once in 2^40 runs.
    EXPECT_FALSE(
        std::equal(first->KeyBytes().begin(), first->KeyBytes().end(), second->KeyBytes().begin()));
  }
}

}  // namespace
}  // namespace qrv
