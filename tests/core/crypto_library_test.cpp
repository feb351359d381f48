// Behaviour without OpenSSL's legacy provider, where RC4 does not exist. ctest runs this case
// a second time with OpenSSL pointed at an empty module folder; with the provider installed
// the case skips itself.
#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/wire/block_cipher.h"
#include "core/wire/key_blobs.h"
#include "core/wire/session_key.h"
#include "cryptoapi_examples.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using test::HexBytes;

TEST(NoLegacyProviderTest, Rc4IsRefusedWithTheReasonWhileAesWorks) {
  try {
    (void)SessionKey::Generate(SessionCipher::kRc4_40);
    GTEST_SKIP() << "the legacy provider is installed";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::kCryptoError);
    EXPECT_STREQ(error.what(),
                 "OpenSSL's legacy provider is not installed: RC4 session keys are unavailable");
  }

  const auto rc4 = std::make_shared<SessionKey>(SessionCipher::kRc4_40, HexBytes("0102030405"));
  ByteBuffer buffer(std::string_view("block"));
  EXPECT_FALSE(EncryptBlock(rc4, buffer));
  EXPECT_FALSE(DecryptBlock(rc4, buffer));

  const auto pair = RsaKeyPair::FromPrimes(HexBytes(test::kE1P), HexBytes(test::kE1Q));
  const auto imported = pair.ImportSimpleBlob(HexBytes(test::kE2Rc4SimpleBlob));
  EXPECT_EQ(imported.status, KeyBlobStatus::kCryptoError);
  EXPECT_NE(imported.description.find("legacy provider"), std::string::npos);

  const auto aes = SessionKey::Generate(SessionCipher::kAes256);
  ASSERT_TRUE(EncryptBlock(aes, buffer));
  EXPECT_TRUE(DecryptBlock(aes, buffer));
  EXPECT_EQ(buffer.ToString(), "block");
}

}  // namespace
}  // namespace qrv
