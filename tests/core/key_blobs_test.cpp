// PUBLICKEYBLOB and SIMPLEBLOB import and export, against blobs a CryptoAPI peer writes for
// the interop notes' key E1 (examples E1 and E2).
#include "core/wire/key_blobs.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/wire/openssl_handles.h"
#include "core/wire/session_key.h"
#include "cryptoapi_examples.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::HexBytes;

// E1 is a 1024-bit key, so every cipher text and encryption block here is 128 bytes; a SIMPLEBLOB
// is the 12-byte header plus that, 140 bytes.
constexpr std::size_t kE1ModulusBytes = 128;
constexpr std::size_t kSimpleBlobHeaderBytes = 12;

// Textbook RSA with E1's numbers, done here with plain big-number arithmetic, so that blobs
// are checked by something other than the code that writes and reads them.
class E1Arithmetic {
 public:
  // Builds n = p·q, phi = (p-1)(q-1) and d = e⁻¹ mod phi; p is lowered by one in place for phi and
  // raised back before n is formed, while q1 is a copy so bq stays q.
  E1Arithmetic() : scratch_(BN_CTX_new()) {
    const Bytes p = HexBytes(test::kE1P);
    const Bytes q = HexBytes(test::kE1Q);
    const crypto::BignumPtr bp(BN_bin2bn(p.data(), static_cast<int>(p.size()), nullptr));
    const crypto::BignumPtr bq(BN_bin2bn(q.data(), static_cast<int>(q.size()), nullptr));
    const crypto::BignumPtr phi(BN_new());
    const crypto::BignumPtr q1(BN_dup(bq.get()));
    BN_sub_word(bp.get(), 1);
    BN_sub_word(q1.get(), 1);
    BN_mul(phi.get(), bp.get(), q1.get(), scratch_.get());
    BN_add_word(bp.get(), 1);
    BN_mul(n_.get(), bp.get(), bq.get(), scratch_.get());
    BN_set_word(e_.get(), test::kE1Exponent);
    // With a null result argument BN_mod_inverse allocates the BIGNUM, which d_ then owns.
    d_.reset(BN_mod_inverse(nullptr, e_.get(), phi.get(), scratch_.get()));
  }

  // The encryption block inside a SIMPLEBLOB: its cipher text reversed, raised to d.
  Bytes Unwrap(const Bytes& blob) const {
    // Reverse iterators from the blob's end, stopping 12 short of rend, skip the header and turn
    // the little-endian cipher text into the big-endian order BN_bin2bn reads: 140 bytes give 128.
    Bytes cipherText(blob.rbegin(), blob.rend() - kSimpleBlobHeaderBytes);
    return Power(cipherText, d_.get());
  }

  // A SIMPLEBLOB with the given header holding any encryption block, valid or not.
  Bytes Wrap(const Bytes& header, const Bytes& block) const {
    // The block is raised to e mod n and appended byte-reversed, as CryptoAPI stores it, so the
    // importer sees the layout of a real blob.
    Bytes cipherText = Power(block, e_.get());
    Bytes blob = header;
    blob.insert(blob.end(), cipherText.rbegin(), cipherText.rend());
    return blob;
  }

 private:
  // Padding to 128 bytes with leading zeros keeps the leading 00 of an encryption block, which a
  // shorter number would lose.
  Bytes Power(const Bytes& base, const BIGNUM* exponent) const {
    const crypto::BignumPtr x(BN_bin2bn(base.data(), static_cast<int>(base.size()), nullptr));
    const crypto::BignumPtr y(BN_new());
    BN_mod_exp(y.get(), x.get(), exponent, n_.get(), scratch_.get());
    Bytes out(kE1ModulusBytes);
    BN_bn2binpad(y.get(), out.data(), static_cast<int>(out.size()));
    return out;
  }

  // Members initialise in declaration order before the constructor body, so scratch_, n_ and e_
  // exist when the body fills them; d_ stays empty until then.
  crypto::BnCtxPtr scratch_;
  crypto::BignumPtr n_{BN_new()};
  crypto::BignumPtr e_{BN_new()};
  crypto::BignumPtr d_;
};

RsaKeyPair E1KeyPair() {
  return RsaKeyPair::FromPrimes(HexBytes(test::kE1P), HexBytes(test::kE1Q));
}

RsaPublicKey E1PublicKey() {
  auto imported = ImportPublicKeyBlob(HexBytes(test::kE1PublicKeyBlob));
  // EXPECT rather than ASSERT because the helper returns a value; on failure the test goes on with
  // whatever value holds.
  EXPECT_TRUE(imported) << imported.description;
  return std::move(imported.value);
}

Bytes Concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

Bytes KeyBytesOf(const SessionKey& key) {
  return {key.KeyBytes().begin(), key.KeyBytes().end()};
}

const Bytes kRc4KeyBytes = HexBytes("0102030405");
const Bytes kAesKeyBytes =
    HexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// The two headers differ only in bytes 4 and 5, the key algorithm field that the damage cases
// rewrite.
const Bytes kRc4Header = HexBytes("01020000 01680000 00a40000");
const Bytes kAesHeader = HexBytes("01020000 10660000 00a40000");

// --- PUBLICKEYBLOB ---

TEST(PublicKeyBlobTest, ExportsTheKeyPairByteForByteAsCryptoApi) {
  const auto pair = E1KeyPair();
  EXPECT_EQ(pair.Bits(), 1024u);
  // The export must match CryptoAPI's blob byte for byte.
  EXPECT_EQ(pair.ExportPublicKeyBlob(), HexBytes(test::kE1PublicKeyBlob));
}

TEST(PublicKeyBlobTest, ImportsCryptoApisBlobIgnoringTrailingBytes) {
  const Bytes blob = HexBytes(test::kE1PublicKeyBlob);
  // Bytes past the modulus are ignored, so the blob with two extra bytes imports the same.
  for (const Bytes& bytes : {blob, Concat(blob, {0xde, 0xad})}) {
    SCOPED_TRACE(bytes.size());
    const auto imported = ImportPublicKeyBlob(bytes);
    ASSERT_TRUE(imported) << imported.description;
    EXPECT_FALSE(imported.value.Empty());
    EXPECT_EQ(imported.value.Bits(), 1024u);
  }
}

TEST(PublicKeyBlobTest, RefusesHostileBlobs) {
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    KeyBlobStatus status;
  };
  // Writes a little-endian DWORD at an offset.
  static constexpr auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // Offsets the cases rely on: bytes 0-3 header, 4-7 key algorithm, 8-11 magic, 12-15 bit length,
  // 16-19 exponent, then the modulus with its low byte first at 20; 19 bytes cannot hold the fixed
  // part.
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, KeyBlobStatus::kTruncated},
      {"19 bytes", [](Bytes& b) { b.resize(19); }, KeyBlobStatus::kTruncated},
      {"bType of a SIMPLEBLOB", [](Bytes& b) { b[0] = 0x01; }, KeyBlobStatus::kBadHeader},
      {"bVersion 3", [](Bytes& b) { b[1] = 0x03; }, KeyBlobStatus::kBadHeader},
      {"reserved not zero", [](Bytes& b) { b[3] = 0x01; }, KeyBlobStatus::kBadHeader},
      {"signature key", [](Bytes& b) { put32(b, 4, 0x2400); }, KeyBlobStatus::kBadAlgorithm},
      {"RC4 ALG_ID", [](Bytes& b) { put32(b, 4, 0x6801); }, KeyBlobStatus::kBadAlgorithm},
      {"private-key magic RSA2", [](Bytes& b) { b[11] = '2'; }, KeyBlobStatus::kBadHeader},
      {"bitlen 1020", [](Bytes& b) { put32(b, 12, 1020); }, KeyBlobStatus::kBadKeySize},
      {"bitlen 0", [](Bytes& b) { put32(b, 12, 0); }, KeyBlobStatus::kBadKeySize},
      {"bitlen 376, below 384", [](Bytes& b) { put32(b, 12, 376); }, KeyBlobStatus::kBadKeySize},
      {"bitlen 16392, above 16384",
       [](Bytes& b) {
         put32(b, 12, 16392);
         // The modulus is padded out to 20 + 2049 bytes so the claim is not refused as truncated;
         // only the size limit can catch it.
         b.resize(20 + 16392 / 8, 0x01);
       },
       KeyBlobStatus::kBadKeySize},
      {"bitlen 0xFFFFFFF8", [](Bytes& b) { put32(b, 12, 0xFFFFFFF8); }, KeyBlobStatus::kBadKeySize},
      {"modulus one byte short", [](Bytes& b) { b.pop_back(); }, KeyBlobStatus::kTruncated},
      {"bitlen 1032 over a 1024-bit modulus", [](Bytes& b) { put32(b, 12, 1032); },
       KeyBlobStatus::kTruncated},
      {"modulus with a zero top byte",
       [](Bytes& b) {
         // Claiming 1032 bits over 128 modulus bytes is truncated; with a 129th byte the length
         // fits, but its zero top byte makes the real modulus shorter than the claim.
         put32(b, 12, 1032);
         b.push_back(0x00);
       },
       KeyBlobStatus::kBadModulus},
      {"even modulus", [](Bytes& b) { b[20] = 0x3e; }, KeyBlobStatus::kBadModulus},
      {"exponent 0", [](Bytes& b) { put32(b, 16, 0); }, KeyBlobStatus::kBadExponent},
      {"exponent 1 (no encryption)", [](Bytes& b) { put32(b, 16, 1); },
       KeyBlobStatus::kBadExponent},
      {"even exponent", [](Bytes& b) { put32(b, 16, 65536); }, KeyBlobStatus::kBadExponent},
  };
  // Each case damages a fresh copy of the valid blob, so exactly one fault is present.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes blob = HexBytes(test::kE1PublicKeyBlob);
    c.damage(blob);
    const auto imported = ImportPublicKeyBlob(blob);
    // KeyBlobStatusName in the message shows the actual status when it differs.
    EXPECT_EQ(imported.status, c.status) << KeyBlobStatusName(imported.status);
    EXPECT_FALSE(imported.description.empty());
    // Every refusal leaves the key empty and carries a description.
    EXPECT_TRUE(imported.value.Empty());
  }
}

// --- SIMPLEBLOB ---

TEST(SimpleBlobTest, ImportsCryptoApiBlobsWithTheE1PrivateKey) {
  struct Case {
    const char* name;
    const char* blob;
    SessionCipher cipher;
    Bytes key;
  };
  const Case cases[] = {
      {"RC4-40", test::kE2Rc4SimpleBlob, SessionCipher::kRc4_40, kRc4KeyBytes},
      {"AES-256", test::kE2AesSimpleBlob, SessionCipher::kAes256, kAesKeyBytes},
  };
  const auto pair = E1KeyPair();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes blob = HexBytes(c.blob);
    const auto imported = pair.ImportSimpleBlob(blob);
    ASSERT_TRUE(imported) << imported.description;
    ASSERT_TRUE(imported.value);
    EXPECT_EQ(imported.value->Cipher(), c.cipher);
    EXPECT_EQ(KeyBytesOf(*imported.value), c.key);
    EXPECT_FALSE(imported.value->IsRevoked());

    // An importer must undo CryptoAPI's byte order; the big-endian reading is refused.
    Bytes unreversed = blob;
    // Only the 128 cipher-text bytes are reversed, so the header still passes and the refusal
    // comes from the padding check after decryption.
    std::reverse(unreversed.begin() + kSimpleBlobHeaderBytes, unreversed.end());
    const auto refused = pair.ImportSimpleBlob(unreversed);
    EXPECT_EQ(refused.status, KeyBlobStatus::kBadPadding) << KeyBlobStatusName(refused.status);
    EXPECT_FALSE(refused.value);
  }
}

TEST(SimpleBlobTest, ExportsWhatTheE1PrivateKeyUnwraps) {
  struct Case {
    const char* name;
    SessionCipher cipher;
    Bytes key;
    Bytes header;
    std::size_t paddingBytes;  // 128 - 3 - key length
  };
  const Case cases[] = {
      {"RC4-40", SessionCipher::kRc4_40, kRc4KeyBytes, kRc4Header, 120},
      {"AES-256", SessionCipher::kAes256, kAesKeyBytes, kAesHeader, 93},
  };
  // The unwrapping below uses the test's own arithmetic, so it checks the export independently of
  // ImportSimpleBlob.
  const E1Arithmetic e1;
  const auto publicKey = E1PublicKey();
  const auto pair = E1KeyPair();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SessionKey key(c.cipher, c.key);
    const Bytes blob = ExportSimpleBlob(key, publicKey);
    // 12 header bytes plus one 128-byte cipher text.
    ASSERT_EQ(blob.size(), 140u);
    EXPECT_EQ(Bytes(blob.begin(), blob.begin() + kSimpleBlobHeaderBytes), c.header);

    const Bytes block = e1.Unwrap(blob);
    // PKCS#1 v1.5 type 2 layout: 00 02, nonzero padding, 00, then the key; RC4's 5-byte key leaves
    // 128 - 3 - 5 = 120 padding bytes.
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[1], 0x02);
    const auto padding = Bytes(block.begin() + 2, block.begin() + 2 + c.paddingBytes);
    EXPECT_EQ(std::count(padding.begin(), padding.end(), 0), 0) << "padding bytes are nonzero";
    EXPECT_EQ(block[2 + c.paddingBytes], 0x00);
    EXPECT_EQ(Bytes(block.begin() + 3 + c.paddingBytes, block.end()), c.key);

    // The padding is random, so the same key never wraps to the same bytes twice.
    EXPECT_NE(ExportSimpleBlob(key, publicKey), blob);
    // And the server peer's importer reads it back.
    const auto imported = pair.ImportSimpleBlob(blob);
    ASSERT_TRUE(imported) << imported.description;
    EXPECT_EQ(KeyBytesOf(*imported.value), c.key);
  }
}

TEST(SimpleBlobTest, RefusesMalformedHeadersAndLengths) {
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    KeyBlobStatus status;
  };
  // The header's type, version, reserved byte and algorithms are checked, the total must be
  // exactly 140 bytes (below 12 is truncated, otherwise kBadLength), and all 0xff cipher text is
  // above n, so no valid block decrypts from it.
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, KeyBlobStatus::kTruncated},
      {"11 bytes", [](Bytes& b) { b.resize(11); }, KeyBlobStatus::kTruncated},
      {"bType of a PUBLICKEYBLOB", [](Bytes& b) { b[0] = 0x06; }, KeyBlobStatus::kBadHeader},
      {"bVersion 1", [](Bytes& b) { b[1] = 0x01; }, KeyBlobStatus::kBadHeader},
      {"reserved not zero", [](Bytes& b) { b[2] = 0x01; }, KeyBlobStatus::kBadHeader},
      {"RC2 key", [](Bytes& b) { b[4] = 0x02, b[5] = 0x66; }, KeyBlobStatus::kBadAlgorithm},
      {"AES-128 key", [](Bytes& b) { b[4] = 0x0e, b[5] = 0x66; }, KeyBlobStatus::kBadAlgorithm},
      {"wrapped with a signature key", [](Bytes& b) { b[9] = 0x24; }, KeyBlobStatus::kBadAlgorithm},
      {"one byte short", [](Bytes& b) { b.pop_back(); }, KeyBlobStatus::kBadLength},
      {"one byte over", [](Bytes& b) { b.push_back(0x00); }, KeyBlobStatus::kBadLength},
      {"cipher text above the modulus",
       [](Bytes& b) { std::fill(b.begin() + kSimpleBlobHeaderBytes, b.end(), 0xff); },
       KeyBlobStatus::kBadPadding},
      // The header is not encrypted: a 5-byte key relabelled as AES-256 is caught on unwrapping.
      {"RC4 key relabelled AES-256", [](Bytes& b) { b[4] = 0x10, b[5] = 0x66; },
       KeyBlobStatus::kBadKeyLength},
  };
  const auto pair = E1KeyPair();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes blob = HexBytes(test::kE2Rc4SimpleBlob);
    c.damage(blob);
    const auto imported = pair.ImportSimpleBlob(blob);
    EXPECT_EQ(imported.status, c.status) << KeyBlobStatusName(imported.status);
    EXPECT_FALSE(imported.description.empty());
    EXPECT_FALSE(imported.value);
  }
}

TEST(SimpleBlobTest, RefusesEncryptionBlocksThatAreNotPkcs1Type2) {
  const E1Arithmetic e1;
  const auto block = [](std::initializer_list<Bytes> parts) {
    Bytes whole;
    for (const auto& part : parts)
      whole.insert(whole.end(), part.begin(), part.end());
    return whole;
  };
  // The test's own wrapping reproduces E2's fixed-padding blob exactly.
  const Bytes validRc4 = block({{0x00, 0x02}, Bytes(120, 0xa5), {0x00}, kRc4KeyBytes});
  // 2 + 120 + 1 + 5 = 128 bytes; matching E2 exactly shows Wrap reproduces CryptoAPI's layout
  // before it is used to build the bad blocks.
  ASSERT_EQ(e1.Wrap(kRc4Header, validRc4), HexBytes(test::kE2Rc4SimpleBlob));

  struct Case {
    const char* name;
    Bytes header;
    Bytes block;
    KeyBlobStatus status;
  };
  // Every block is 128 bytes: 2 + 7 + 1 + 118 has fewer than eight padding bytes, 2 + 126 has no
  // 00 separator, and a key whose length does not suit the header's cipher gives kBadKeyLength.
  const Case cases[] = {
      {"leading byte 01", kRc4Header, block({{0x01, 0x02}, Bytes(120, 0xa5), {0x00}, kRc4KeyBytes}),
       KeyBlobStatus::kBadPadding},
      {"block type 01 (signature padding)", kRc4Header,
       block({{0x00, 0x01}, Bytes(120, 0xff), {0x00}, kRc4KeyBytes}), KeyBlobStatus::kBadPadding},
      {"no 00 after the padding", kRc4Header, block({{0x00, 0x02}, Bytes(126, 0xa5)}),
       KeyBlobStatus::kBadPadding},
      {"only 7 padding bytes", kRc4Header,
       block({{0x00, 0x02}, Bytes(7, 0xa5), {0x00}, Bytes(118, 0x11)}), KeyBlobStatus::kBadPadding},
      {"40-byte key for RC4", kRc4Header,
       block({{0x00, 0x02}, Bytes(85, 0xa5), {0x00}, Bytes(40, 0x11)}),
       KeyBlobStatus::kBadKeyLength},
      {"16-byte key for AES-256", kAesHeader,
       block({{0x00, 0x02}, Bytes(109, 0xa5), {0x00}, Bytes(16, 0x11)}),
       KeyBlobStatus::kBadKeyLength},
      {"empty key", kRc4Header, block({{0x00, 0x02}, Bytes(125, 0xa5), {0x00}}),
       KeyBlobStatus::kBadKeyLength},
  };
  const auto pair = E1KeyPair();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the byte counts in the cases above, so a miscounted block fails here rather than as a
    // wrong status.
    ASSERT_EQ(c.block.size(), kE1ModulusBytes);
    const auto imported = pair.ImportSimpleBlob(e1.Wrap(c.header, c.block));
    EXPECT_EQ(imported.status, c.status) << KeyBlobStatusName(imported.status);
    EXPECT_FALSE(imported.value);
  }
}

// --- Key pairs ---

TEST(RsaKeyPairTest, GeneratedKeyExchangesASessionKey) {
  const auto pair = RsaKeyPair::Generate(1024);
  EXPECT_EQ(pair.Bits(), 1024u);
  const Bytes publicBlob = pair.ExportPublicKeyBlob();
  // 148 = 20 fixed bytes plus the 128-byte modulus; the fixed part does not depend on the
  // generated primes, so it is compared whole.
  ASSERT_EQ(publicBlob.size(), 148u);
  EXPECT_EQ(Bytes(publicBlob.begin(), publicBlob.begin() + 20),
            HexBytes("06020000 00a40000 52534131 00040000 01000100"));

  const auto publicKey = ImportPublicKeyBlob(publicBlob);
  ASSERT_TRUE(publicKey) << publicKey.description;
  const auto key = SessionKey::Generate(SessionCipher::kAes256);
  // A round trip through both blob formats must return the generated AES-256 key unchanged.
  const auto imported = pair.ImportSimpleBlob(ExportSimpleBlob(*key, publicKey.value));
  ASSERT_TRUE(imported) << imported.description;
  EXPECT_EQ(KeyBytesOf(*imported.value), KeyBytesOf(*key));
}

TEST(RsaKeyPairTest, RefusesKeysThatCannotBeExchanged) {
  // Each size here is one the public blob import also refuses: 0, 256 below 384, 1020, and 16392
  // above 16384.
  for (const std::uint32_t bits : {0u, 256u, 1020u, 16392u}) {
    SCOPED_TRACE(bits);
    EXPECT_THROW(RsaKeyPair::Generate(bits), std::invalid_argument);
  }
  const Bytes p = HexBytes(test::kE1P);
  const Bytes q = HexBytes(test::kE1Q);
  Bytes evenP = p;
  // Flipping the lowest bit of the last, least significant byte makes p even and so not prime.
  evenP.back() ^= 0x01;
  struct Case {
    const char* name;
    Bytes p;
    Bytes q;
    std::uint32_t e;
  };
  // A one-byte p and q give a modulus of at most 16 bits, far below the 384-bit floor.
  const Case cases[] = {
      {"p equals q", p, p, 65537},
      {"p not prime", evenP, q, 65537},
      {"even exponent", p, q, 65536},
      {"exponent 1", p, q, 1},
      {"modulus below 384 bits", HexBytes("fb"), HexBytes("f1"), 65537},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(RsaKeyPair::FromPrimes(c.p, c.q, c.e), std::invalid_argument);
  }
}

}  // namespace
}  // namespace qrv
