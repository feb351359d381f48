// The packed-block pipeline: deflate then encrypt, decrypt then inflate.
#include "core/wire/packed_block.h"

#include "core/base/error.h"
#include "core/wire/block_cipher.h"

namespace qrv {

// DeflateBytes fills block, then EncryptBlock changes it in place. A false from EncryptBlock
// becomes the exception.
void PackBlock(const SessionKeyHandle& key, std::span<const std::uint8_t> plain,
               ByteBuffer& block) {
  DeflateBytes(plain, block);
  if (!EncryptBlock(key, block)) {
    throw Error(ErrorKind::kCryptoError, "the session key cannot encrypt (logged off?)");
  }
}

// The order is decrypt, then inflate, with the output capped at maxInflated.
void UnpackBlock(const SessionKeyHandle& key, ByteBuffer& block, ByteBuffer& plain,
                 std::size_t maxInflated) {
  if (!DecryptBlock(key, block)) {
    throw Error(ErrorKind::kCryptoError, "a packed block does not decrypt with the session key");
  }
  InflateBytes(block.Bytes(), plain, maxInflated);
}

}  // namespace qrv
