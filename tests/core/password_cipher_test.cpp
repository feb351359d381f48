// The saved-password cipher: known answers, round trips, and what another key's text reads as.
#include "core/addressbook/password_cipher.h"

#include <gtest/gtest.h>

#include <string>

#include "core/addressbook/connection.h"
#include "support/log_capture.h"

namespace qrv {
namespace {

struct KnownAnswer {
  const char* passPhrase;
  const char* password;
  const char* encrypted;
};

// Computed independently with the OpenSSL command line:
//   key=$(printf '%s' "$phrase" | sha256sum | cut -c1-32)
//   printf '%s' "$password" |
//     openssl enc -e -bf-ecb -K $key -provider legacy -provider default | base64
// The key of "KEV-7" is 9065252FA06ACC0312CFC1C4B38E3E89.
const KnownAnswer kKnownAnswers[] = {
    {"KEV-7", "", "fJ8YObT4rFg="},  // one block of padding only
    {"KEV-7", "secret", "1YJixiKtNnA="},
    {"KEV-7", "Passw0rd!", "bhhhCcBIkI+5vdXUZ8YVwQ=="},
    {"KEV-7", "12345678", "Ki0iH7t55Oh8nxg5tPisWA=="},  // a whole block, then a padding block
    {"KEV-7", "p\xC3\xA4ssword", "6YIrIQncZAmfhtXmeuXdJQ=="},  // UTF-8 bytes are encrypted
    {"other phrase", "secret", "56mceitvpLw="},
};

TEST(PasswordCipherTest, KnownAnswersBothWays) {
  for (const auto& c : kKnownAnswers) {
    SCOPED_TRACE(std::string(c.passPhrase) + " / " + c.password);
    const PasswordCipher cipher(c.passPhrase);
    ASSERT_TRUE(cipher.Available()) << cipher.UnavailableReason();
    EXPECT_EQ(cipher.Encrypt(c.password), c.encrypted);
    EXPECT_EQ(cipher.Decrypt(c.encrypted), c.password);
  }
}

TEST(PasswordCipherTest, LongPasswordsRoundTrip) {
  const PasswordCipher cipher("KEV-7");
  for (const std::size_t length : {7u, 8u, 9u, 1000u}) {
    SCOPED_TRACE(length);
    const std::string password(length, 'x');
    const auto encrypted = cipher.Encrypt(password);
    ASSERT_TRUE(encrypted.has_value());
    EXPECT_EQ(cipher.Decrypt(*encrypted), password);
  }
}

TEST(PasswordCipherTest, TextNotOursDecryptsToNothing) {
  const PasswordCipher cipher("KEV-7");
  const char* notOurs[] = {
      "56mceitvpLw=",  // "secret" under another pass phrase: its padding does not check out
      "",              // nothing at all
      "QUJD",          // Base64 of 3 bytes: not whole blocks
      "not base64!",
      "fJ8YObT4rFg",  // Base64 missing its padding
  };
  for (const char* text : notOurs) {
    SCOPED_TRACE(text);
    EXPECT_EQ(cipher.Decrypt(text), std::nullopt);
  }
}

// Runs a second time with OpenSSL pointed at an empty module folder (see CMakeLists.txt),
// as on a system without the legacy provider.
TEST(NoBlowfishTest, SavedPasswordsAreUnavailableAndNothingIsLost) {
  const auto cipher = std::make_shared<const PasswordCipher>("KEV-7");
  if (cipher->Available()) GTEST_SKIP() << "Blowfish is available";
  EXPECT_NE(cipher->UnavailableReason().find("legacy provider"), std::string_view::npos);

  testing::LogCapture log;
  const auto record = TQRVConnection::Create(cipher);
  EXPECT_EQ(record->Settings()->FPassword, "");
  record->Edit([&](ConnectionSettings& settings) {
    settings.FPassword = "1YJixiKtNnA=";
  });  // "secret", from an address book
  record->SetPassword("hunter2");
  EXPECT_EQ(record->Settings()->FPassword, "1YJixiKtNnA=");
  EXPECT_EQ(record->GetPassword(), "");
  EXPECT_EQ(log.CountContaining("legacy provider"), 2) << log.All();
  EXPECT_EQ(log.CountContaining("hunter2"), 0) << log.All();
}

}  // namespace
}  // namespace qrv
