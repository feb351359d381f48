// The session key a logon negotiates: an immutable RC4-40 or AES-256 key shared by every
// session to one server, revoked (never freed under a user) when the record logs off.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qrv {

enum class SessionCipher {
  kRc4_40,  // RC4 keyed with the 5 key bytes followed by 11 zero salt bytes
  kAes256,  // AES-256-CBC, zero IV, PKCS#5 padding
};

// Number of key bytes that travel in a SIMPLEBLOB for each cipher: 5 or 32.
std::size_t SessionKeyLength(SessionCipher cipher) noexcept;

class SessionKey {
 public:
  // keyBytes must hold SessionKeyLength(cipher) bytes; otherwise std::invalid_argument.
  SessionKey(SessionCipher cipher, std::span<const std::uint8_t> keyBytes);
  ~SessionKey();

  SessionKey(const SessionKey&) = delete;
  SessionKey& operator=(const SessionKey&) = delete;

  // A fresh random key from the cryptographic library's generator; throws Error(kCryptoError).
  static std::shared_ptr<SessionKey> Generate(SessionCipher cipher);

  SessionCipher Cipher() const noexcept { return cipher_; }
  // The key bytes as exported in a SIMPLEBLOB (without the RC4 salt).
  std::span<const std::uint8_t> KeyBytes() const noexcept { return keyBytes_; }

  // After Revoke every encryption and decryption with this key fails, as with a destroyed
  // handle. Any thread may call it; sessions still holding the key end on their next block.
  void Revoke() noexcept { revoked_.store(true, std::memory_order_release); }
  bool IsRevoked() const noexcept { return revoked_.load(std::memory_order_acquire); }

 private:
  SessionCipher cipher_;
  std::vector<std::uint8_t> keyBytes_;
  std::atomic<bool> revoked_{false};
};

// What a connection record holds in FSecretKey: empty means "no key" (the handle value 0).
using SessionKeyHandle = std::shared_ptr<SessionKey>;

}  // namespace qrv
