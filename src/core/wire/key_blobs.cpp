// PUBLICKEYBLOB import and SIMPLEBLOB export, the console's half of the key exchange, with
// OpenSSL's RSA, byte-compatible with CryptoAPI's RSA providers.
#include "core/wire/key_blobs.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/wire/crypto_library.h"
#include "core/wire/key_blob_format.h"
#include "core/wire/openssl_handles.h"

namespace qrv {
namespace {

using blob::AlgIdOf;
using blob::Hex32;
using blob::kBlobVersion;
using blob::kCalgRsaKeyx;
using blob::kMaxRsaBits;
using blob::kMinRsaBits;
using blob::kPublicKeyBlobType;
using blob::kPublicKeyHeaderBytes;
using blob::kRsa1Magic;
using blob::kSimpleBlobHeaderBytes;
using blob::kSimpleBlobType;
using blob::LibraryContext;
using blob::LibraryFailure;
using blob::Refused;
using blob::StoreBlobHeader;
using blob::ThrowCryptoError;

}  // namespace

std::string_view KeyBlobStatusName(KeyBlobStatus status) noexcept {
  switch (status) {
    case KeyBlobStatus::kOk:
      return "ok";
    case KeyBlobStatus::kTruncated:
      return "truncated";
    case KeyBlobStatus::kBadHeader:
      return "bad header";
    case KeyBlobStatus::kBadAlgorithm:
      return "bad algorithm";
    case KeyBlobStatus::kBadKeySize:
      return "bad key size";
    case KeyBlobStatus::kBadModulus:
      return "bad modulus";
    case KeyBlobStatus::kBadExponent:
      return "bad exponent";
    case KeyBlobStatus::kBadLength:
      return "bad length";
    case KeyBlobStatus::kBadPadding:
      return "bad padding";
    case KeyBlobStatus::kBadKeyLength:
      return "bad key length";
    case KeyBlobStatus::kCryptoError:
      return "crypto error";
  }
  return "unknown status";
}

void detail::PkeyFree::operator()(evp_pkey_st* key) const noexcept {
  EVP_PKEY_free(key);
}

RsaPublicKey::RsaPublicKey() noexcept = default;
RsaPublicKey::RsaPublicKey(RsaPublicKey&&) noexcept = default;
RsaPublicKey& RsaPublicKey::operator=(RsaPublicKey&&) noexcept = default;
RsaPublicKey::~RsaPublicKey() = default;
RsaPublicKey::RsaPublicKey(detail::PkeyPtr key, std::uint32_t bits) noexcept
    : key_(std::move(key)), bits_(bits) {}

// Each check reads a field at a fixed offset, in blob order, and returns the first failure as a
// status. Anything thrown on the way lands in the catch below, so no exception leaves this
// noexcept function.
KeyBlobImport<RsaPublicKey> ImportPublicKeyBlob(std::span<const std::uint8_t> blob) noexcept {
  using Result = KeyBlobImport<RsaPublicKey>;
  try {
    const std::uint8_t* bytes = blob.data();
    // A passing header check guarantees at least 20 bytes, so the fixed reads at offsets 4 through
    // 19 below stay inside the blob.
    if (auto [status, why] = blob::CheckBlobHeader(bytes, blob.size(), kPublicKeyHeaderBytes,
                                                   kPublicKeyBlobType, "PUBLICKEYBLOB");
        status != KeyBlobStatus::kOk) {
      return Refused<RsaPublicKey>(status, std::move(why));
    }
    const std::string what = "PUBLICKEYBLOB";
    // aiKeyAlg sits at offset 4. Only CALG_RSA_KEYX is accepted, so a signature key is refused
    // here.
    const std::uint32_t algId = LoadLittleEndian32(bytes + 4);
    if (algId != kCalgRsaKeyx) {
      return Refused<RsaPublicKey>(
          KeyBlobStatus::kBadAlgorithm,
          what + " holds ALG_ID " + Hex32(algId) + ", not an RSA key-exchange key");
    }
    // Offset 8 holds the magic that separates a public key from a private one.
    if (LoadLittleEndian32(bytes + 8) != kRsa1Magic) {
      return Refused<RsaPublicKey>(
          KeyBlobStatus::kBadHeader,
          what + " magic is " + Hex32(LoadLittleEndian32(bytes + 8)) + ", not \"RSA1\"");
    }
    // bitlen sits at offset 12. For example, 1024 passes and gives a 128-byte modulus, while 1020
    // (not a multiple of 8) and 256 (too small) are refused.
    const std::uint32_t bits = LoadLittleEndian32(bytes + 12);
    if (bits % 8 != 0 || bits < kMinRsaBits || bits > kMaxRsaBits) {
      return Refused<RsaPublicKey>(
          KeyBlobStatus::kBadKeySize,
          what + " bitlen " + std::to_string(bits) + " is not a multiple of 8 in 384..16384");
    }
    const std::size_t modulusBytes = bits / 8;
    // This subtraction cannot wrap, because the header check already proved size >= 20. A 1024-bit
    // blob needs 148 bytes, so 147 is refused, and bytes past 148 are ignored.
    if (blob.size() - kPublicKeyHeaderBytes < modulusBytes) {
      return Refused<RsaPublicKey>(KeyBlobStatus::kTruncated,
                                   what + " of " + std::to_string(blob.size()) + " bytes for " +
                                       std::to_string(bits) + " bits needs " +
                                       std::to_string(kPublicKeyHeaderBytes + modulusBytes));
    }
    // e = 1 would send the session key in the clear.
    const std::uint32_t exponent = LoadLittleEndian32(bytes + 16);
    // 65537 and 3 pass. 0, 1 and any even value are refused.
    if (exponent < 3 || exponent % 2 == 0) {
      return Refused<RsaPublicKey>(
          KeyBlobStatus::kBadExponent,
          what + " public exponent " + std::to_string(exponent) + " is not odd and at least 3");
    }
    // The SIMPLEBLOB's size follows bitlen, so the modulus must fill it: with a zero top byte
    // the peer would unwrap an encryption block with a leading 00 00 and refuse it.
    const std::uint8_t* modulus = bytes + kPublicKeyHeaderBytes;
    // The modulus is little-endian: its last byte is the most significant and its first byte holds
    // the lowest bit. modulusBytes is at least 48, so both indexes are valid.
    if (modulus[modulusBytes - 1] == 0 || modulus[0] % 2 == 0) {
      return Refused<RsaPublicKey>(KeyBlobStatus::kBadModulus,
                                   what + " modulus is even or shorter than its bitlen");
    }

    // If OpenSSL is missing this throws, and the catch turns that into kCryptoError with an empty
    // description.
    OSSL_LIB_CTX* context = LibraryContext();
    // BN_lebin2bn reads the bytes least significant first, the blob's own order, so no reversal is
    // needed. modulusBytes is at most 2048, so the int cast holds.
    const crypto::BignumPtr n(BN_lebin2bn(modulus, static_cast<int>(modulusBytes), nullptr));
    const crypto::BignumPtr e(BN_new());
    const crypto::ParamBuildPtr build(OSSL_PARAM_BLD_new());
    // The owning handles free n, e and the builder on every return path, including the refusals
    // below.
    if (!n || !e || !build || BN_set_word(e.get(), exponent) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
      return Refused<RsaPublicKey>(KeyBlobStatus::kCryptoError, crypto::TakeOpenSslError());
    }
    const crypto::ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
    const crypto::PkeyCtxPtr factory(EVP_PKEY_CTX_new_from_name(context, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !factory || EVP_PKEY_fromdata_init(factory.get()) != 1 ||
        EVP_PKEY_fromdata(factory.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
      return Refused<RsaPublicKey>(
          KeyBlobStatus::kCryptoError,
          what + ": OpenSSL refused the key: " + crypto::TakeOpenSslError());
    }
    // bits is the blob's bitlen, not a value recomputed from n. ExportSimpleBlob sizes its output
    // from it.
    return Result{KeyBlobStatus::kOk, std::string(), RsaPublicKey(detail::PkeyPtr(key), bits)};
  } catch (...) {
    // Clears anything OpenSSL queued before the throw, so it cannot show up in a later
    // TakeOpenSslError. The description stays empty because building one could throw again.
    crypto::DiscardOpenSslErrors();
    return LibraryFailure<RsaPublicKey>();
  }
}

// Output layout: bytes 0..3 are type, version and reserved; bytes 4..7 are the session cipher's
// ALG_ID; bytes 8..11 are CALG_RSA_KEYX; then modulusBytes of cipher text. A 1024-bit key gives 12
// + 128 = 140 bytes.
std::vector<std::uint8_t> ExportSimpleBlob(const SessionKey& key, const RsaPublicKey& wrappingKey) {
  if (wrappingKey.Empty()) throw std::invalid_argument("ExportSimpleBlob: no public key");
  OSSL_LIB_CTX* context = LibraryContext();
  // Import only accepts bitlen values that are multiples of 8, so this division is exact.
  const std::size_t modulusBytes = wrappingKey.Bits() / 8;
  std::vector<std::uint8_t> blob(kSimpleBlobHeaderBytes + modulusBytes);
  StoreBlobHeader(blob.data(), kSimpleBlobType, AlgIdOf(key.Cipher()));
  StoreLittleEndian32(blob.data() + 8, kCalgRsaKeyx);

  // PKCS#1 v1.5 type 2 padding with random nonzero bytes from the library's generator, as
  // CryptExportKey writes it with no flags.
  const crypto::PkeyCtxPtr rsa(
      EVP_PKEY_CTX_new_from_pkey(context, wrappingKey.key_.get(), nullptr));
  // Failures throw here instead of returning a status, because the inputs are local objects, not
  // network data.
  if (!rsa || EVP_PKEY_encrypt_init(rsa.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(rsa.get(), RSA_PKCS1_PADDING) != 1) {
    ThrowCryptoError("preparing RSA encryption of the session key");
  }
  std::uint8_t* cipherText = blob.data() + kSimpleBlobHeaderBytes;
  // This is in/out: the capacity on entry, the number of bytes written on return.
  std::size_t cipherBytes = modulusBytes;
  const auto keyBytes = key.KeyBytes();
  if (EVP_PKEY_encrypt(rsa.get(), cipherText, &cipherBytes, keyBytes.data(), keyBytes.size()) !=
      1) {
    ThrowCryptoError("RSA encryption of the session key");
  }
  // A shorter result would not fill the fixed 12 + bitlen/8 length that the peer's SIMPLEBLOB
  // import requires.
  if (cipherBytes != modulusBytes) {
    throw Error(ErrorKind::kCryptoError, "RSA encryption gave " + std::to_string(cipherBytes) +
                                             " bytes for a " + std::to_string(modulusBytes) +
                                             "-byte modulus");
  }
  // CryptoAPI stores RSA cipher text least significant byte first.
  std::reverse(cipherText, cipherText + cipherBytes);
  return blob;
}

}  // namespace qrv
