// Whole-block RC4-40 and AES-256-CBC encryption, compatible with a CryptoAPI peer that
// encrypts every block with the final flag set.
#include "core/wire/block_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/wire/crypto_library.h"
#include "core/wire/openssl_handles.h"
#include "core/wire/text_encoding.h"

namespace qrv {
namespace {

constexpr std::size_t kAesBlockBytes = 16;
// The RC4 key schedule is fed the 5 key bytes and then the 11 zero bytes of salt that
// CryptoAPI gives every 40-bit key; the bare 5-byte key would produce another key stream.
constexpr std::size_t kRc4ScheduleBytes = 16;
// EVP takes lengths as int; a block on the wire is at most INT32_MAX bytes anyway. The
// margin leaves room for the AES padding block.
constexpr std::size_t kMaxBlockBytes = INT_MAX - 2 * kAesBlockBytes;

enum class Direction { kDecrypt = 0, kEncrypt = 1 };

// One cipher context per thread and cipher, reused block after block. Different threads never
// share one, so sessions encrypt in parallel with no lock; the keys themselves are immutable.
EVP_CIPHER_CTX* ThreadCipherContext(SessionCipher cipher) noexcept {
  thread_local std::array<crypto::CipherCtxPtr, 2> contexts;
  auto& context = contexts[cipher == SessionCipher::kAes256 ? 1 : 0];
  if (!context) context.reset(EVP_CIPHER_CTX_new());
  return context.get();
}

// Returns the thread's context keyed for one complete message in the given direction: RC4 at
// the first byte of its key stream, AES-CBC at the zero IV. Null on failure.
EVP_CIPHER_CTX* StartMessage(const SessionKey& key, Direction direction) noexcept {
  const EVP_CIPHER* cipher = crypto::CryptoLibrary::Get().Cipher(key.Cipher());
  if (cipher == nullptr) return nullptr;
  EVP_CIPHER_CTX* context = ThreadCipherContext(key.Cipher());
  if (context == nullptr) return nullptr;

  // Key material is at most 32 bytes (AES-256); RC4 uses the first 16, zero after the key.
  std::array<unsigned char, 32> material{};
  const auto keyBytes = key.KeyBytes();
  std::memcpy(material.data(), keyBytes.data(), keyBytes.size());
  static_assert(kRc4ScheduleBytes <= sizeof(material));
  const std::array<unsigned char, kAesBlockBytes> zeroIv{};
  const bool isAes = key.Cipher() == SessionCipher::kAes256;

  // Naming the algorithm again would make OpenSSL free and re-create the provider's state;
  // passing null keeps it and only loads the key and IV, so a block allocates nothing.
  const bool prepared = EVP_CIPHER_CTX_get0_cipher(context) == cipher;
  const int ok = EVP_CipherInit_ex2(context, prepared ? nullptr : cipher, material.data(),
                                    isAes ? zeroIv.data() : nullptr,
                                    direction == Direction::kEncrypt ? 1 : 0, nullptr);
  OPENSSL_cleanse(material.data(), material.size());
  if (ok != 1) {
    EVP_CIPHER_CTX_reset(context);
    crypto::DiscardOpenSslErrors();
    return nullptr;
  }
  return context;
}

// A context that failed mid-message is reset so that the next block starts clean.
bool Abandon(EVP_CIPHER_CTX* context) noexcept {
  EVP_CIPHER_CTX_reset(context);
  crypto::DiscardOpenSslErrors();
  return false;
}

bool EncryptInPlace(const SessionKey& key, ByteBuffer& buffer) {
  const std::size_t plainSize = buffer.Size();
  if (plainSize > kMaxBlockBytes) return false;
  EVP_CIPHER_CTX* context = StartMessage(key, Direction::kEncrypt);
  if (context == nullptr) return false;

  // AES appends 1..16 bytes of PKCS#7 padding; RC4 keeps the length. Growing first lets the
  // cipher write over its own input: OpenSSL allows input and output to be the same bytes.
  const std::size_t cipherSize = key.Cipher() == SessionCipher::kAes256
                                     ? (plainSize / kAesBlockBytes + 1) * kAesBlockBytes
                                     : plainSize;
  buffer.ResizeForOverwrite(cipherSize);
  std::uint8_t* data = buffer.Data();
  int written = 0;
  if (plainSize != 0 &&
      EVP_EncryptUpdate(context, data, &written, data, static_cast<int>(plainSize)) != 1) {
    return Abandon(context);
  }
  int tail = 0;
  if (EVP_EncryptFinal_ex(context, data + written, &tail) != 1) return Abandon(context);
  buffer.ResizeForOverwrite(static_cast<std::size_t>(written) + static_cast<std::size_t>(tail));
  buffer.Rewind();
  return true;
}

bool DecryptInPlace(const SessionKey& key, ByteBuffer& buffer) {
  const std::size_t cipherSize = buffer.Size();
  // A CryptoAPI peer fails a final decryption of zero bytes, whatever the cipher.
  if (cipherSize == 0 || cipherSize > kMaxBlockBytes) return false;
  if (key.Cipher() == SessionCipher::kAes256 && cipherSize % kAesBlockBytes != 0) return false;
  EVP_CIPHER_CTX* context = StartMessage(key, Direction::kDecrypt);
  if (context == nullptr) return false;

  // In place as well: with padding on, OpenSSL holds the last block back until the final
  // call, which checks the padding and writes what remains of that block.
  std::uint8_t* data = buffer.Data();
  int written = 0;
  if (EVP_DecryptUpdate(context, data, &written, data, static_cast<int>(cipherSize)) != 1) {
    return Abandon(context);
  }
  int tail = 0;
  if (EVP_DecryptFinal_ex(context, data + written, &tail) != 1) return Abandon(context);
  buffer.ResizeForOverwrite(static_cast<std::size_t>(written) + static_cast<std::size_t>(tail));
  buffer.Rewind();
  return true;
}

}  // namespace

bool EncryptBlock(const SessionKeyHandle& key, ByteBuffer& buffer) noexcept {
  if (!key || key->IsRevoked()) return false;
  try {
    return EncryptInPlace(*key, buffer);
  } catch (...) {  // std::bad_alloc while growing the buffer
    return false;
  }
}

bool DecryptBlock(const SessionKeyHandle& key, ByteBuffer& buffer) noexcept {
  if (!key || key->IsRevoked()) return false;
  try {
    return DecryptInPlace(*key, buffer);
  } catch (...) {
    return false;
  }
}

bool EncryptText(const SessionKeyHandle& key, std::string_view text, ByteBuffer& buffer) noexcept {
  try {
    buffer.Clear();
    WriteUtf16Text(buffer, text);
  } catch (...) {
    return false;
  }
  return EncryptBlock(key, buffer);
}

bool EncryptAnsiText(const SessionKeyHandle& key, std::string_view text,
                     const platform::AnsiCodePage& codePage, ByteBuffer& buffer) noexcept {
  try {
    buffer.Clear();
    WriteAnsiText(buffer, text, codePage);
  } catch (...) {
    return false;
  }
  return EncryptBlock(key, buffer);
}

bool DecryptText(const SessionKeyHandle& key, ByteBuffer& buffer, std::string& text) noexcept {
  if (buffer.Size() < 2) return false;
  buffer.Rewind();
  if (!DecryptBlock(key, buffer)) return false;
  try {
    text = ReadUtf16Text(buffer.Bytes());  // text changes only once all of it has been read
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace qrv
