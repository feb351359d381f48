// Whole-block encryption with session keys, checked against cipher text a CryptoAPI peer
// produces for the same keys (the interop notes' examples E3 and E4).
#include "core/wire/block_cipher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/wire/session_key.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::HexBytes;

// E3 and E4 keys: RC4-40 K = 01..05 and AES-256 K = 00..1f.
SessionKeyHandle Rc4Key() {
  return std::make_shared<SessionKey>(SessionCipher::kRc4_40, HexBytes("0102030405"));
}
SessionKeyHandle AesKey() {
  return std::make_shared<SessionKey>(
      SessionCipher::kAes256,
      HexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
}

Bytes AsBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

const Bytes kBlockText = AsBytes("CryptoAPI block!");  // 16 bytes
// E4: the 16-byte block under AES-256-CBC, zero IV: its own block, then a full padding block.
const Bytes kAesBlockCipherText = HexBytes(
    "6e439b307ab95481a1b21db039e79e03"
    "3e0a1b30bc01c0fac2e97f22a7dab16d");

// A buffer whose position is at its end, as after a codec wrote the block into it.
ByteBuffer WrittenBuffer(const Bytes& bytes) {
  ByteBuffer buffer;
  buffer.Write(bytes);
  return buffer;
}

TEST(BlockCipherTest, EncryptsEachBlockAsOneCryptoApiMessage) {
  struct Case {
    const char* name;
    SessionKeyHandle key;
    Bytes plain;
    Bytes cipher;
  };
  const Case cases[] = {
      {"RC4-40, E3", Rc4Key(), kBlockText, HexBytes("ad263896c7e36c0a3c86b935657fd60b")},
      {"AES-256, 16 bytes gain a padding block", AesKey(), kBlockText, kAesBlockCipherText},
      {"AES-256, abc", AesKey(), AsBytes("abc"), HexBytes("d1d00088422280392f0e2568ada86436")},
      {"AES-256, empty block is all padding",
       AesKey(),
       {},
       HexBytes("9f3b7504926f8bd36e3118e903a4cd4a")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same block twice: the key stream or CBC chain restarts, so the bytes repeat.
    for (int round = 0; round < 2; ++round) {
      ByteBuffer buffer = WrittenBuffer(c.plain);
      ASSERT_TRUE(EncryptBlock(c.key, buffer));
      EXPECT_EQ(buffer.ToVector(), c.cipher);
      EXPECT_EQ(buffer.Position(), 0u);
    }
    ByteBuffer buffer = WrittenBuffer(c.cipher);
    ASSERT_TRUE(DecryptBlock(c.key, buffer));
    EXPECT_EQ(buffer.ToVector(), c.plain);
    EXPECT_EQ(buffer.Position(), 0u);
  }
}

TEST(BlockCipherTest, Rc4IsKeyedWithTheSaltAndRestartsPerBlock) {
  // What two common mistakes would produce for E3: RC4 keyed with the bare 5 bytes, and one
  // continuous key stream across blocks (this is the second block's cipher text).
  const Bytes bareFiveByteKey = HexBytes("f14b1a758452817785e3302665727389");
  const Bytes continuedStream = HexBytes("cc3d3e4160ac9fa2f960d1cbc9204c45");
  const auto key = Rc4Key();
  for (int block = 0; block < 2; ++block) {
    ByteBuffer buffer(kBlockText);
    ASSERT_TRUE(EncryptBlock(key, buffer));
    EXPECT_NE(buffer.ToVector(), bareFiveByteKey);
    EXPECT_NE(buffer.ToVector(), continuedStream);
  }
}

TEST(BlockCipherTest, RevokedOrMissingKeyFailsBothDirections) {
  for (const auto& key : {Rc4Key(), AesKey()}) {
    SCOPED_TRACE(key->Cipher() == SessionCipher::kRc4_40 ? "RC4-40" : "AES-256");
    ByteBuffer cipherText(kBlockText);
    ASSERT_TRUE(EncryptBlock(key, cipherText));
    key->Revoke();
    ByteBuffer plain(kBlockText);
    EXPECT_FALSE(EncryptBlock(key, plain));
    EXPECT_FALSE(DecryptBlock(key, cipherText));
    std::string text = "unchanged";
    EXPECT_FALSE(EncryptText(key, "secret", plain));
    EXPECT_FALSE(DecryptText(key, cipherText, text));
    EXPECT_EQ(text, "unchanged");
  }
  const SessionKeyHandle none;
  ByteBuffer buffer(kBlockText);
  EXPECT_FALSE(EncryptBlock(none, buffer));
  EXPECT_FALSE(DecryptBlock(none, buffer));
}

TEST(BlockCipherTest, DecryptRefusesWhatACryptoApiPeerRefuses) {
  // Cipher text that is not a whole padded message. The padding cases tamper with E4's
  // 32-byte cipher text C1 C2: under CBC, flipping bits of C1 flips the same bits of the
  // second plain block, whose 16 bytes are all 10 (the padding).
  const Bytes c1(kAesBlockCipherText.begin(), kAesBlockCipherText.begin() + 16);
  const Bytes c2(kAesBlockCipherText.begin() + 16, kAesBlockCipherText.end());
  const auto withLastPadByte = [&](std::uint8_t padByte) {
    Bytes tampered = kAesBlockCipherText;
    tampered[15] ^= 0x10 ^ padByte;
    return tampered;
  };
  struct Case {
    const char* name;
    SessionKeyHandle key;
    Bytes cipher;
  };
  const Case cases[] = {
      {"RC4, empty", Rc4Key(), {}},
      {"AES, empty", AesKey(), {}},
      {"AES, 15 bytes", AesKey(), Bytes(15, 0x5a)},
      {"AES, 17 bytes", AesKey(),
       Bytes(kAesBlockCipherText.begin(), kAesBlockCipherText.end() - 15)},
      {"AES, 31 bytes", AesKey(),
       Bytes(kAesBlockCipherText.begin(), kAesBlockCipherText.end() - 1)},
      {"AES, first block alone ends in '!' (0x21)", AesKey(), c1},
      {"AES, second block alone ends in 0x13", AesKey(), c2},
      {"AES, pad byte 00", AesKey(), withLastPadByte(0x00)},
      {"AES, pad byte 11", AesKey(), withLastPadByte(0x11)},
      {"AES, pad bytes ...10 02 disagree", AesKey(), withLastPadByte(0x02)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer buffer(c.cipher);
    EXPECT_FALSE(DecryptBlock(c.key, buffer));
  }

  // The same tampering with a valid pad byte 01 decrypts: 16 altered bytes and 15 of the 16
  // padding bytes remain. It also shows a failed block leaves this thread able to decrypt.
  ByteBuffer buffer(withLastPadByte(0x01));
  ASSERT_TRUE(DecryptBlock(AesKey(), buffer));
  ASSERT_EQ(buffer.Size(), 31u);
  EXPECT_EQ(Bytes(buffer.Bytes().begin() + 16, buffer.Bytes().end()), Bytes(15, 0x10));
}

TEST(BlockCipherTest, TextTravelsAsUtf16) {
  // "Aé" is 41 00 e9 00 on the wire.
  const auto key = Rc4Key();
  ByteBuffer buffer(std::string_view("stale bytes the text replaces"));
  buffer.Seek(5);
  ASSERT_TRUE(EncryptText(key, "A\xC3\xA9", buffer));
  EXPECT_EQ(buffer.Size(), 4u);
  ByteBuffer plain = buffer;
  ASSERT_TRUE(DecryptBlock(key, plain));
  EXPECT_EQ(plain.ToVector(), HexBytes("4100e900"));

  const std::string texts[] = {
      "A\xC3\xA9",
      "Gr\xC3\xBC\xC3\x9F"
      "e, \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x99\x82",  // Grüße, 世界 🙂
      std::string(5000, 'x') + "\xD0\x96",
  };
  for (const auto& sessionKey : {Rc4Key(), AesKey()}) {
    for (const auto& text : texts) {
      SCOPED_TRACE(text.substr(0, 20));
      ASSERT_TRUE(EncryptText(sessionKey, text, buffer));
      buffer.Seek(buffer.Size());  // DecryptText reads from the start whatever the position
      std::string decrypted;
      ASSERT_TRUE(DecryptText(sessionKey, buffer, decrypted));
      EXPECT_EQ(decrypted, text);
    }
  }
  // AES pads the empty text to a block, which decrypts to the empty text again.
  std::string decrypted = "unchanged";
  ASSERT_TRUE(EncryptText(AesKey(), "", buffer));
  ASSERT_TRUE(DecryptText(AesKey(), buffer, decrypted));
  EXPECT_EQ(decrypted, "");
}

TEST(BlockCipherTest, AnsiTextTravelsInTheCodePage) {
  // "Café" in Windows-1252 is 43 61 66 e9; XOR with the E3 key stream ee 54 41 e6.
  ByteBuffer buffer;
  ASSERT_TRUE(EncryptAnsiText(Rc4Key(), "Caf\xC3\xA9", platform::AnsiCodePage(), buffer));
  EXPECT_EQ(buffer.ToVector(), HexBytes("ad35270f"));
  // A character the code page lacks goes as "?", as the server would read it.
  ASSERT_TRUE(EncryptAnsiText(Rc4Key(), "\xD0\x96", platform::AnsiCodePage(), buffer));
  ASSERT_TRUE(DecryptBlock(Rc4Key(), buffer));
  EXPECT_EQ(buffer.ToString(), "?");
  EXPECT_FALSE(EncryptAnsiText(nullptr, "x", platform::AnsiCodePage(), buffer));
}

TEST(BlockCipherTest, DecryptTextRefusesFewerThanTwoBytes) {
  // One RC4 byte would decrypt; the text helper refuses it anyway.
  for (const auto& key : {Rc4Key(), AesKey()}) {
    for (const Bytes& cipher : {Bytes{}, Bytes{0x41}}) {
      SCOPED_TRACE(cipher.size());
      ByteBuffer buffer(cipher);
      std::string text = "unchanged";
      EXPECT_FALSE(DecryptText(key, buffer, text));
      EXPECT_EQ(text, "unchanged");
    }
  }
}

TEST(BlockCipherTest, SessionsEncryptInParallelWhileOneKeyIsRevoked) {
  // Threads share two keys, each has one of its own, and all use a last one that another
  // thread revokes meanwhile. Checks correctness only; its worth is under TSan and ASan.
  constexpr int kThreads = 4;
  constexpr int kRounds = 150;
  Bytes plain(4099);
  for (std::size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<std::uint8_t>(i * 7);

  struct KeyUse {
    SessionKeyHandle key;
    Bytes cipher;  // computed up front, before any thread starts
  };
  const auto use = [&](SessionKeyHandle key) {
    ByteBuffer buffer(plain);
    EXPECT_TRUE(EncryptBlock(key, buffer));
    return KeyUse{std::move(key), buffer.ToVector()};
  };
  const KeyUse sharedRc4 = use(Rc4Key());
  const KeyUse sharedAes = use(AesKey());
  const KeyUse victim = use(AesKey());
  std::vector<KeyUse> own;
  for (int t = 0; t < kThreads; ++t) {
    own.push_back(
        use(SessionKey::Generate(t % 2 == 0 ? SessionCipher::kAes256 : SessionCipher::kRc4_40)));
  }

  std::atomic<int> wrongResults{0};
  std::atomic<int> successAfterRevocationSeen{0};
  std::latch everyThreadStarted(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        bool sawRevocation = false;
        for (int round = 0; round < kRounds; ++round) {
          const KeyUse* uses[] = {&sharedRc4, &sharedAes, &own[t], &victim};
          for (const KeyUse* u : uses) {
            ByteBuffer buffer(plain);
            const bool encrypted = EncryptBlock(u->key, buffer);
            if (encrypted && buffer.ToVector() != u->cipher) ++wrongResults;
            const bool decrypted = encrypted && DecryptBlock(u->key, buffer);
            if (decrypted && buffer.ToVector() != plain) ++wrongResults;
            if (u == &victim) {
              // Once a thread has seen the revocation, the key never works for it again.
              if (decrypted && sawRevocation) ++successAfterRevocationSeen;
              sawRevocation = sawRevocation || !decrypted;
            } else if (!decrypted) {
              ++wrongResults;
            }
          }
          if (round == 0) everyThreadStarted.count_down();
        }
      });
    }
    threads.emplace_back([&] {
      everyThreadStarted.wait();
      victim.key->Revoke();
    });
  }
  EXPECT_EQ(wrongResults.load(), 0);
  EXPECT_EQ(successAfterRevocationSeen.load(), 0);
  ByteBuffer buffer(plain);
  EXPECT_FALSE(EncryptBlock(victim.key, buffer));
}

}  // namespace
}  // namespace qrv
