// Packed blocks: deflate then encrypt, decrypt then inflate, against a block typed in from
// the layout, and the errors a session sees.
#include "core/wire/packed_block.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/wire/block_cipher.h"
#include "support/error_kind.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using test::HexBytes;

SessionKeyHandle Rc4Key() {
  return std::make_shared<SessionKey>(SessionCipher::kRc4_40, HexBytes("0102030405"));
}
SessionKeyHandle AesKey() {
  return std::make_shared<SessionKey>(
      SessionCipher::kAes256,
      HexBytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
}

using test::ErrorKindOf;

TEST(PackedBlockTest, UnpacksAHandMadeBlock) {
  // The zlib stream of "abc" in a stored block (78 01 01 03 00 fc ff 61 62 63, Adler-32
  // 02 4d 01 27) XOR the RC4-40 key stream of key 01..05 (ee 54 41 e6 b3 8c 2d 5a ...).
  ByteBuffer block(HexBytes("965540e5b370d23b17c5d9140b3b"));
  ByteBuffer plain;
  UnpackBlock(Rc4Key(), block, plain, 3);
  EXPECT_EQ(plain.ToString(), "abc");
}

TEST(PackedBlockTest, RoundTripsWithEitherCipher) {
  const std::string text(100'000, 'z');
  for (const auto& key : {Rc4Key(), AesKey()}) {
    ByteBuffer block;
    PackBlock(key, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, block);
    EXPECT_LT(block.Size(), text.size() / 50);  // level 1 still packs runs well
    ByteBuffer plain;
    UnpackBlock(key, block, plain, text.size());
    EXPECT_EQ(plain.ToString(), text);
  }
}

TEST(PackedBlockTest, SessionErrors) {
  const std::uint8_t data[] = {1, 2, 3};
  ByteBuffer block;

  const auto revoked = AesKey();
  revoked->Revoke();
  EXPECT_EQ(ErrorKindOf([&] { PackBlock(revoked, data, block); }), ErrorKind::kCryptoError);
  EXPECT_EQ(ErrorKindOf([&] { PackBlock(nullptr, data, block); }), ErrorKind::kCryptoError);

  ByteBuffer plain;
  ByteBuffer badLength(HexBytes("0011"));  // not a whole AES block
  EXPECT_EQ(ErrorKindOf([&] { UnpackBlock(AesKey(), badLength, plain, 100); }),
            ErrorKind::kCryptoError);

  // Decrypts fine but is not a zlib stream.
  ByteBuffer notZlib(std::string_view("definitely not zlib"));
  ASSERT_TRUE(EncryptBlock(AesKey(), notZlib));
  EXPECT_EQ(ErrorKindOf([&] { UnpackBlock(AesKey(), notZlib, plain, 100); }),
            ErrorKind::kProtocolError);

  // Inflates beyond what the caller allows.
  PackBlock(AesKey(), std::vector<std::uint8_t>(1000, 7), block);
  EXPECT_EQ(ErrorKindOf([&] { UnpackBlock(AesKey(), block, plain, 999); }),
            ErrorKind::kProtocolError);
}

}  // namespace
}  // namespace qrv
