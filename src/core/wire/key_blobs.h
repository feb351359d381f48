// CryptoAPI-compatible key blobs: the RSA key-exchange key a server sends as a PUBLICKEYBLOB,
// and the session key wrapped with it as a SIMPLEBLOB. The console imports the first and
// exports the second; the server peer does the opposite.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/wire/session_key.h"

struct evp_pkey_st;  // OpenSSL's EVP_PKEY: only the implementation includes OpenSSL

namespace qrv {

// Why a key blob was refused; kOk when it was accepted.
enum class KeyBlobStatus {
  kOk,
  kTruncated,     // fewer bytes than the header, or than the modulus the header announces
  kBadHeader,     // bType, bVersion, reserved or the "RSA1" magic not as this blob has them
  kBadAlgorithm,  // an ALG_ID this console does not use (only RSA key exchange, RC4, AES-256)
  kBadKeySize,    // bitlen not a multiple of 8, or outside 384..16384
  kBadModulus,    // the modulus does not fill bitlen, or is even
  kBadExponent,   // the public exponent is not odd and at least 3
  kBadLength,     // a SIMPLEBLOB not exactly 12 + bitlen/8 bytes long
  kBadPadding,    // the wrapped key does not decrypt to a PKCS#1 v1.5 encryption block
  kBadKeyLength,  // the unwrapped key's length does not match its ALG_ID
  kCryptoError,   // OpenSSL failed, or lacks the cipher the blob names
};

// Stable English name of a status, for logs and test output.
std::string_view KeyBlobStatusName(KeyBlobStatus status) noexcept;

// The outcome of reading a key blob that came from the network: value is set when status is
// kOk; otherwise description says what was wrong, for the log.
template <typename T>
struct [[nodiscard]] KeyBlobImport {
  KeyBlobStatus status = KeyBlobStatus::kOk;
  std::string description;
  T value{};

  explicit operator bool() const noexcept { return status == KeyBlobStatus::kOk; }
};

namespace detail {
struct PkeyFree {
  void operator()(evp_pkey_st* key) const noexcept;
};
using PkeyPtr = std::unique_ptr<evp_pkey_st, PkeyFree>;
}  // namespace detail

// A server's RSA key-exchange public key. Immutable once imported; any thread may wrap keys
// with it at the same time as others.
class RsaPublicKey {
 public:
  RsaPublicKey() noexcept;  // empty: imports hand one back when they fail
  RsaPublicKey(RsaPublicKey&&) noexcept;
  RsaPublicKey& operator=(RsaPublicKey&&) noexcept;
  ~RsaPublicKey();

  bool Empty() const noexcept { return !key_; }
  // The modulus size the PUBLICKEYBLOB states; SIMPLEBLOBs for this key are 12 + Bits()/8 long.
  std::uint32_t Bits() const noexcept { return bits_; }

 private:
  RsaPublicKey(detail::PkeyPtr key, std::uint32_t bits) noexcept;

  friend KeyBlobImport<RsaPublicKey> ImportPublicKeyBlob(
      std::span<const std::uint8_t> blob) noexcept;
  friend std::vector<std::uint8_t> ExportSimpleBlob(const SessionKey& key,
                                                    const RsaPublicKey& wrappingKey);

  detail::PkeyPtr key_;
  std::uint32_t bits_ = 0;
};

// Reads a PUBLICKEYBLOB received from a server and checks it as CryptoAPI's import does:
// version 2, CALG_RSA_KEYX, "RSA1", bitlen a multiple of 8 in 384..16384, the whole modulus
// present (trailing bytes are ignored), an odd exponent of at least 3. A signature key
// (CALG_RSA_SIGN) is refused: CryptoAPI will not wrap a session key with one either.
KeyBlobImport<RsaPublicKey> ImportPublicKeyBlob(std::span<const std::uint8_t> blob) noexcept;

// The session key as a SIMPLEBLOB for the holder of wrappingKey's private half: the key bytes
// (5 for RC4-40, its salt stays implied; 32 for AES-256) in a PKCS#1 v1.5 block with random
// padding, RSA-encrypted and stored least significant byte first, as CryptoAPI stores it.
// Throws std::invalid_argument for an empty wrappingKey, Error(kCryptoError) if OpenSSL fails.
std::vector<std::uint8_t> ExportSimpleBlob(const SessionKey& key, const RsaPublicKey& wrappingKey);

// An RSA key-exchange key pair, as the server peer holds it: it sends the public half as a
// PUBLICKEYBLOB and unwraps the session key that comes back. Immutable once made.
class RsaKeyPair {
 public:
  // A fresh key of the given size: a multiple of 8 from 512 (the smallest key OpenSSL
  // generates) to 16384 bits, else std::invalid_argument; exponent 65537.
  // Throws Error(kCryptoError) if OpenSSL fails.
  static RsaKeyPair Generate(std::uint32_t bits = 1024);

  // The key with the given primes (big-endian bytes) and public exponent, for tests and for
  // reproducible runs. std::invalid_argument unless p and q are distinct primes, e is odd and
  // at least 3 and invertible, and the modulus has 384..16384 bits.
  static RsaKeyPair FromPrimes(std::span<const std::uint8_t> p, std::span<const std::uint8_t> q,
                               std::uint32_t e = 65537);

  RsaKeyPair(RsaKeyPair&&) noexcept;
  RsaKeyPair& operator=(RsaKeyPair&&) noexcept;
  ~RsaKeyPair();

  // The modulus size in whole bytes, as bits: what the PUBLICKEYBLOB's bitlen says.
  std::uint32_t Bits() const noexcept { return bits_; }

  // The public half as CryptoAPI exports it: 20 header bytes, then the modulus least
  // significant byte first. Throws Error(kCryptoError) if OpenSSL fails.
  std::vector<std::uint8_t> ExportPublicKeyBlob() const;

  // Unwraps a SIMPLEBLOB received from a console, strictly: version 2, aiKeyAlg CALG_RC4 or
  // CALG_AES_256, wrapped with CALG_RSA_KEYX, exactly 12 + Bits()/8 bytes, and a PKCS#1 v1.5
  // block with at least 8 nonzero padding bytes around a key of the cipher's length.
  KeyBlobImport<SessionKeyHandle> ImportSimpleBlob(
      std::span<const std::uint8_t> blob) const noexcept;

 private:
  RsaKeyPair(detail::PkeyPtr key, std::uint32_t bits) noexcept;

  detail::PkeyPtr key_;
  std::uint32_t bits_ = 0;
};

}  // namespace qrv
