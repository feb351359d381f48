// The byte layout of CryptoAPI's PUBLICKEYBLOB and SIMPLEBLOB, and the helpers that the
// console's side (key_blobs.cpp) and the server peer's side (rsa_key_pair.cpp) share.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/base/byte_order.h"
#include "core/base/error.h"
#include "core/wire/crypto_library.h"
#include "core/wire/key_blobs.h"

namespace qrv::blob {

// Blob header (BLOBHEADER): bType, bVersion, a reserved 16-bit zero, aiKeyAlg. All multi-byte
// fields of a blob are little-endian.
constexpr std::uint8_t kPublicKeyBlobType = 0x06;
constexpr std::uint8_t kSimpleBlobType = 0x01;
constexpr std::uint8_t kBlobVersion = 0x02;
constexpr std::uint32_t kCalgRsaKeyx = 0x0000A400;
constexpr std::uint32_t kCalgRc4 = 0x00006801;
constexpr std::uint32_t kCalgAes256 = 0x00006610;
constexpr std::uint32_t kRsa1Magic = 0x31415352;  // "RSA1": a public key ("RSA2" is private)

// PUBLICKEYBLOB: header, magic, bitlen, pubexp, then the modulus. SIMPLEBLOB: header, the
// wrapping key's ALG_ID, then the RSA cipher text.
constexpr std::size_t kPublicKeyHeaderBytes = 20;
constexpr std::size_t kSimpleBlobHeaderBytes = 12;

// The RSA key-exchange sizes CryptoAPI's Strong, Enhanced and AES providers accept. The upper
// bound also caps the work a hostile blob can cause.
constexpr std::uint32_t kMinRsaBits = 384;
constexpr std::uint32_t kMaxRsaBits = 16384;

inline std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

template <typename T>
KeyBlobImport<T> Refused(KeyBlobStatus status, std::string description) {
  return {status, std::move(description), T{}};
}

// Checks a blob's length against its header size and the first four header bytes (type,
// version, reserved zero). Returns kOk, or the status with its description.
inline std::pair<KeyBlobStatus, std::string> CheckBlobHeader(const std::uint8_t* bytes,
                                                             std::size_t size,
                                                             std::size_t headerBytes,
                                                             std::uint8_t type,
                                                             const std::string& what) {
  if (size < headerBytes) {
    return {KeyBlobStatus::kTruncated, what + " of " + std::to_string(size) +
                                           " bytes is shorter than its " +
                                           std::to_string(headerBytes) + "-byte header"};
  }
  if (bytes[0] != type || bytes[1] != kBlobVersion || LoadLittleEndian16(bytes + 2) != 0) {
    return {KeyBlobStatus::kBadHeader, what + " header is type " + std::to_string(bytes[0]) +
                                           ", version " + std::to_string(bytes[1]) + ", reserved " +
                                           std::to_string(LoadLittleEndian16(bytes + 2)) +
                                           "; expected " + std::to_string(type) + ", 2, 0"};
  }
  return {KeyBlobStatus::kOk, {}};
}

// What an importer returns when even describing the failure might throw (out of memory).
template <typename T>
KeyBlobImport<T> LibraryFailure() noexcept {
  return {KeyBlobStatus::kCryptoError, std::string(), T{}};
}

inline bool CipherForAlgId(std::uint32_t algId, SessionCipher& cipher) noexcept {
  switch (algId) {
    case kCalgRc4:
      cipher = SessionCipher::kRc4_40;
      return true;
    case kCalgAes256:
      cipher = SessionCipher::kAes256;
      return true;
    default:
      return false;
  }
}

inline std::uint32_t AlgIdOf(SessionCipher cipher) {
  switch (cipher) {
    case SessionCipher::kRc4_40:
      return kCalgRc4;
    case SessionCipher::kAes256:
      return kCalgAes256;
  }
  throw std::invalid_argument("unknown session cipher");
}

inline void StoreBlobHeader(std::uint8_t* out, std::uint8_t type, std::uint32_t algId) {
  out[0] = type;
  out[1] = kBlobVersion;
  StoreLittleEndian16(out + 2, 0);
  StoreLittleEndian32(out + 4, algId);
}

[[noreturn]] inline void ThrowCryptoError(const std::string& what) {
  throw Error(ErrorKind::kCryptoError, what + ": " + crypto::TakeOpenSslError());
}

inline OSSL_LIB_CTX* LibraryContext() {
  OSSL_LIB_CTX* context = crypto::CryptoLibrary::Get().Context();
  if (context == nullptr) throw Error(ErrorKind::kCryptoError, "OpenSSL is not available");
  return context;
}

}  // namespace qrv::blob
