// Session keys: validation of their length and generation from OpenSSL's random generator.
#include "core/wire/session_key.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>
#include <string>

#include "core/base/error.h"
#include "core/wire/crypto_library.h"

namespace qrv {
namespace {

// RC4-40 sends 5 key bytes (its 11 zero salt bytes are implied), AES-256 all 32.
constexpr std::size_t kRc4_40KeyBytes = 5;
constexpr std::size_t kAes256KeyBytes = 32;

std::span<const std::uint8_t> CheckedKeyBytes(SessionCipher cipher,
                                              std::span<const std::uint8_t> keyBytes) {
  const std::size_t expected = SessionKeyLength(cipher);
  if (expected == 0) throw std::invalid_argument("SessionKey: unknown session cipher");
  if (keyBytes.size() != expected) {
    throw std::invalid_argument("SessionKey: " + std::to_string(keyBytes.size()) +
                                " key bytes given, " + std::to_string(expected) + " needed");
  }
  return keyBytes;
}

}  // namespace

std::size_t SessionKeyLength(SessionCipher cipher) noexcept {
  switch (cipher) {
    case SessionCipher::kRc4_40:
      return kRc4_40KeyBytes;
    case SessionCipher::kAes256:
      return kAes256KeyBytes;
  }
  return 0;
}

SessionKey::SessionKey(SessionCipher cipher, std::span<const std::uint8_t> keyBytes)
    : cipher_(cipher) {
  const auto checked = CheckedKeyBytes(cipher, keyBytes);
  keyBytes_.assign(checked.begin(), checked.end());
}

SessionKey::~SessionKey() {
  // The key outlives nothing that needs it; leave no copy in freed memory.
  if (!keyBytes_.empty()) OPENSSL_cleanse(keyBytes_.data(), keyBytes_.size());
}

std::shared_ptr<SessionKey> SessionKey::Generate(SessionCipher cipher) {
  const auto& library = crypto::CryptoLibrary::Get();
  // Refuse here, with the reason, rather than let every block of the session fail later.
  if (const auto reason = library.CipherUnavailableReason(cipher); !reason.empty()) {
    throw Error(ErrorKind::kCryptoError, std::string(reason));
  }
  const std::size_t length = SessionKeyLength(cipher);
  std::array<std::uint8_t, kAes256KeyBytes> bytes{};
  if (RAND_bytes_ex(library.Context(), bytes.data(), length, 0) != 1) {
    throw Error(ErrorKind::kCryptoError,
                "OpenSSL's random generator failed: " + crypto::TakeOpenSslError());
  }
  auto key = std::make_shared<SessionKey>(cipher, std::span(bytes.data(), length));
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return key;
}

}  // namespace qrv
