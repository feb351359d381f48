// The cipher of saved logon passwords: Blowfish-ECB keyed from a pass phrase, the cipher
// text kept as Base64. One object serves every record of the address book.
#pragma once

#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qrv {

class PasswordCipher {
 public:
  // The key is the first 16 bytes of SHA-256 of the pass phrase's UTF-8 bytes (option 2001,
  // "KEV-7" by default). Never throws: without Blowfish (OpenSSL's legacy provider missing)
  // the cipher is unavailable and every call fails.
  explicit PasswordCipher(std::string_view passPhrase);
  ~PasswordCipher();

  PasswordCipher(const PasswordCipher&) = delete;
  PasswordCipher& operator=(const PasswordCipher&) = delete;

  bool Available() const noexcept { return blowfish_ != nullptr && keyReady_; }
  // Empty when available; otherwise why not, for the log (it never holds the pass phrase).
  std::string_view UnavailableReason() const noexcept;

  // The password's UTF-8 bytes padded PKCS#7 to the 8-byte block, encrypted, as Base64.
  // The empty password has an encrypted form too: one block of padding. nullopt when the
  // cipher is unavailable or fails.
  std::optional<std::string> Encrypt(std::string_view password) const;

  // The reverse. nullopt for text that is not Base64 of whole blocks, whose padding does
  // not check out or that is not UTF-8 — which is what a password encrypted with another
  // key or by another build looks like (such a password reads as empty).
  std::optional<std::string> Decrypt(std::string_view encrypted) const;

 private:
  // Makes context ready to encrypt or decrypt one password with the key.
  bool StartContext(EVP_CIPHER_CTX* context, bool encrypt) const;

  // Blowfish-ECB fetched from the core's OpenSSL library context; owned by this object.
  EVP_CIPHER* blowfish_ = nullptr;
  std::array<std::uint8_t, 16> key_{};
  bool keyReady_ = false;
  // Contexts keyed once, copied for each call; null when keying failed.
  EVP_CIPHER_CTX* encryptTemplate_ = nullptr;
  EVP_CIPHER_CTX* decryptTemplate_ = nullptr;
  // The encrypted empty password, made once.
  std::string emptyPassword_;
};

}  // namespace qrv
