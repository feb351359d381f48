// Packed blocks: a zlib stream at the fastest level, encrypted with the session key as one
// block. The receiver decrypts, then inflates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/wire/byte_buffer.h"
#include "core/wire/deflate_codec.h"
#include "core/wire/session_key.h"

namespace qrv {

// Deflates and encrypts `plain` into `block`, ready for SendBlock. Throws Error(kCryptoError)
// when the key is empty or revoked.
void PackBlock(const SessionKeyHandle& key, std::span<const std::uint8_t> plain, ByteBuffer& block);

// Decrypts `block` in place and inflates it into `plain`. Throws Error(kCryptoError) when it
// does not decrypt and Error(kProtocolError) as InflateBytes does.
void UnpackBlock(const SessionKeyHandle& key, ByteBuffer& block, ByteBuffer& plain,
                 std::size_t maxInflated);

}  // namespace qrv
