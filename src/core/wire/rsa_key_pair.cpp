// The server peer's RSA key pair: PUBLICKEYBLOB export and strict SIMPLEBLOB import.
#include "core/wire/key_blobs.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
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

using blob::CipherForAlgId;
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

// Only Generate uses this floor. FromPrimes and the blob imports accept keys down to kMinRsaBits.
constexpr std::uint32_t kMinGeneratedRsaBits = 512;  // OpenSSL generates no smaller key

// PKCS#1 v1.5 encryption block: 00 02, at least 8 nonzero padding bytes, 00, the message.
constexpr std::size_t kMinPaddingBytes = 8;

// EVP_PKEY_get_bn_param allocates a new BIGNUM that the caller owns. The handle frees it, and
// failure throws instead of returning null.
crypto::BignumPtr GetKeyNumber(const EVP_PKEY* key, const char* name) {
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &number) != 1) {
    ThrowCryptoError(std::string("reading the RSA key's ") + name);
  }
  return crypto::BignumPtr(number);
}

// Bits of the modulus rounded up to whole bytes: the bitlen of the key's PUBLICKEYBLOB.
std::uint32_t BlobBits(const EVP_PKEY* key) {
  // Example: a 1023-bit modulus is 128 bytes, so this returns 1024. The result is therefore always
  // a multiple of 8.
  const auto n = GetKeyNumber(key, OSSL_PKEY_PARAM_RSA_N);
  return static_cast<std::uint32_t>(BN_num_bytes(n.get())) * 8;
}

// Wipes a byte vector that held key material when it goes out of scope.
struct ScrubbedBytes {
  // The vector starts zero-filled. Copies are deleted, so the key bytes live in one buffer, the
  // one the destructor wipes.
  explicit ScrubbedBytes(std::size_t size) : bytes(size) {}
  // OPENSSL_cleanse is used instead of memset because its store is not removed as a dead write.
  ~ScrubbedBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
  ScrubbedBytes(const ScrubbedBytes&) = delete;
  ScrubbedBytes& operator=(const ScrubbedBytes&) = delete;

  std::vector<std::uint8_t> bytes;
};

}  // namespace

RsaKeyPair::RsaKeyPair(RsaKeyPair&&) noexcept = default;
RsaKeyPair& RsaKeyPair::operator=(RsaKeyPair&&) noexcept = default;
RsaKeyPair::~RsaKeyPair() = default;
// The constructor is private, so every RsaKeyPair comes from Generate or FromPrimes.
RsaKeyPair::RsaKeyPair(detail::PkeyPtr key, std::uint32_t bits) noexcept
    : key_(std::move(key)), bits_(bits) {}

// bits_ comes from the generated modulus rounded up to whole bytes, not from the requested size.
RsaKeyPair RsaKeyPair::Generate(std::uint32_t bits) {
  // Example: 1000 and 1024 pass, while 1004 (not a multiple of 8) and 504 (below 512) throw.
  if (bits % 8 != 0 || bits < kMinGeneratedRsaBits || bits > kMaxRsaBits) {
    throw std::invalid_argument("RsaKeyPair::Generate: " + std::to_string(bits) +
                                " bits is not a multiple of 8 in 512..16384");
  }
  const crypto::PkeyCtxPtr generator(EVP_PKEY_CTX_new_from_name(LibraryContext(), "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!generator || EVP_PKEY_keygen_init(generator.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(generator.get(), static_cast<int>(bits)) != 1 ||
      EVP_PKEY_generate(generator.get(), &key) != 1) {
    ThrowCryptoError("generating an RSA key");
  }
  detail::PkeyPtr owned(key);
  const std::uint32_t blobBits = BlobBits(owned.get());
  return RsaKeyPair(std::move(owned), blobBits);
}

// The order is: check e, read the primes, reject equal or non-prime ones, then compute n and phi,
// check the size, then compute d and the CRT values. Each step relies on the checks before it.
RsaKeyPair RsaKeyPair::FromPrimes(std::span<const std::uint8_t> p, std::span<const std::uint8_t> q,
                                  std::uint32_t e) {
  const auto invalid = [](const std::string& why) {
    return std::invalid_argument("RsaKeyPair::FromPrimes: " + why);
  };
  // This is checked before any OpenSSL work, so a bad exponent is rejected cheaply.
  if (e < 3 || e % 2 == 0) throw invalid("the exponent must be odd and at least 3");
  OSSL_LIB_CTX* context = LibraryContext();
  const crypto::BnCtxPtr scratch(BN_CTX_new_ex(context));
  // BN_bin2bn reads big-endian bytes, unlike the little-endian blobs. The secret handles clear the
  // digits when they are freed.
  const crypto::SecretBignumPtr bp(BN_bin2bn(p.data(), static_cast<int>(p.size()), nullptr));
  const crypto::SecretBignumPtr bq(BN_bin2bn(q.data(), static_cast<int>(q.size()), nullptr));
  if (!scratch || !bp || !bq) ThrowCryptoError("reading the primes");
  // With equal primes n would be p squared, and (p-1)(q-1) would not be its totient.
  if (BN_cmp(bp.get(), bq.get()) == 0) throw invalid("p and q are equal");
  for (const BIGNUM* prime : {bp.get(), bq.get()}) {
    // A return of 0 (composite) and -1 (error) are both treated as not prime. The discard keeps
    // OpenSSL's error queue empty.
    if (BN_check_prime(prime, scratch.get(), nullptr) != 1) {
      crypto::DiscardOpenSslErrors();
      throw invalid("p and q must be primes");
    }
  }

  const crypto::BignumPtr n(BN_new());
  const crypto::BignumPtr be(BN_new());
  const crypto::SecretBignumPtr p1(BN_new()), q1(BN_new()), phi(BN_new()), dmp1(BN_new()),
      dmq1(BN_new());
  // n = p*q and phi = (p-1)(q-1). phi is the modulus for inverting e below.
  if (!n || !be || !p1 || !q1 || !phi || !dmp1 || !dmq1 ||
      BN_mul(n.get(), bp.get(), bq.get(), scratch.get()) != 1 || BN_set_word(be.get(), e) != 1 ||
      BN_sub(p1.get(), bp.get(), BN_value_one()) != 1 ||
      BN_sub(q1.get(), bq.get(), BN_value_one()) != 1 ||
      BN_mul(phi.get(), p1.get(), q1.get(), scratch.get()) != 1) {
    ThrowCryptoError("computing the RSA modulus");
  }
  // The bit count is rounded up to whole bytes, as BlobBits does. Two 256-bit primes give a 511-
  // or 512-bit n, so 512 either way.
  const int modulusBits = BN_num_bytes(n.get()) * 8;
  if (modulusBits < static_cast<int>(kMinRsaBits) || modulusBits > static_cast<int>(kMaxRsaBits)) {
    throw invalid("the modulus must have 384..16384 bits");
  }
  // A null result means gcd(e, phi) != 1. For example, e = 3 with p = 7 fails because p-1 = 6 is
  // divisible by 3.
  const crypto::SecretBignumPtr d(BN_mod_inverse(nullptr, be.get(), phi.get(), scratch.get()));
  if (!d) {
    crypto::DiscardOpenSslErrors();
    throw invalid("the exponent is not invertible modulo (p-1)(q-1)");
  }
  // The CRT values OpenSSL's private-key operations use.
  const crypto::SecretBignumPtr iqmp(BN_mod_inverse(nullptr, bq.get(), bp.get(), scratch.get()));
  // dmp1 = d mod (p-1), dmq1 = d mod (q-1), and iqmp = q^-1 mod p.
  if (!iqmp || BN_mod(dmp1.get(), d.get(), p1.get(), scratch.get()) != 1 ||
      BN_mod(dmq1.get(), d.get(), q1.get(), scratch.get()) != 1) {
    ThrowCryptoError("computing the RSA private key");
  }

  const crypto::ParamBuildPtr build(OSSL_PARAM_BLD_new());
  // The array holds only borrowed pointers, so the handles above must outlive the pushes and the
  // to_param call.
  const std::pair<const char*, const BIGNUM*> numbers[] = {
      {OSSL_PKEY_PARAM_RSA_N, n.get()},
      {OSSL_PKEY_PARAM_RSA_E, be.get()},
      {OSSL_PKEY_PARAM_RSA_D, d.get()},
      {OSSL_PKEY_PARAM_RSA_FACTOR1, bp.get()},
      {OSSL_PKEY_PARAM_RSA_FACTOR2, bq.get()},
      {OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get()},
      {OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get()},
      {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp.get()},
  };
  if (!build) ThrowCryptoError("building the RSA key");
  for (const auto& [name, number] : numbers) {
    if (OSSL_PARAM_BLD_push_BN(build.get(), name, number) != 1) {
      ThrowCryptoError("building the RSA key");
    }
  }
  const crypto::ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  const crypto::PkeyCtxPtr factory(EVP_PKEY_CTX_new_from_name(context, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  // EVP_PKEY_KEYPAIR keeps the private values, which ImportSimpleBlob's decryption needs.
  if (!params || !factory || EVP_PKEY_fromdata_init(factory.get()) != 1 ||
      EVP_PKEY_fromdata(factory.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    ThrowCryptoError("building the RSA key");
  }
  return RsaKeyPair(detail::PkeyPtr(key), static_cast<std::uint32_t>(modulusBits));
}

// Layout: bytes 0..3 are the header, 4 is ALG_ID, 8 is the magic, 12 is bitlen, 16 is pubexp, and
// the modulus starts at 20, least significant byte first.
std::vector<std::uint8_t> RsaKeyPair::ExportPublicKeyBlob() const {
  const auto n = GetKeyNumber(key_.get(), OSSL_PKEY_PARAM_RSA_N);
  const auto e = GetKeyNumber(key_.get(), OSSL_PKEY_PARAM_RSA_E);
  // pubexp is a DWORD in the blob.
  if (BN_num_bits(e.get()) > 32) {
    throw Error(ErrorKind::kCryptoError, "the RSA exponent does not fit a PUBLICKEYBLOB");
  }
  // bits_ is the modulus size rounded up to bytes, so the modulus always fits. BN_bn2lebinpad
  // zero-fills the high end and returns the padded length on success.
  const std::size_t modulusBytes = bits_ / 8;
  std::vector<std::uint8_t> blob(kPublicKeyHeaderBytes + modulusBytes);
  StoreBlobHeader(blob.data(), kPublicKeyBlobType, kCalgRsaKeyx);
  StoreLittleEndian32(blob.data() + 8, kRsa1Magic);
  StoreLittleEndian32(blob.data() + 12, bits_);
  // BN_get_word is exact here because e was just shown to fit in 32 bits.
  StoreLittleEndian32(blob.data() + 16, static_cast<std::uint32_t>(BN_get_word(e.get())));
  if (BN_bn2lebinpad(n.get(), blob.data() + kPublicKeyHeaderBytes,
                     static_cast<int>(modulusBytes)) != static_cast<int>(modulusBytes)) {
    ThrowCryptoError("writing the RSA modulus");
  }
  return blob;
}

// Cheap checks on the header, the ALG_IDs and the length come first. The private-key operation
// runs only for a well-formed blob, and anything thrown becomes kCryptoError in the catch.
KeyBlobImport<SessionKeyHandle> RsaKeyPair::ImportSimpleBlob(
    std::span<const std::uint8_t> blob) const noexcept {
  using Result = KeyBlobImport<SessionKeyHandle>;
  try {
    const std::uint8_t* bytes = blob.data();
    // A passing header check guarantees 12 bytes, so the reads at offsets 4 and 8 are in bounds.
    if (auto [status, why] = blob::CheckBlobHeader(bytes, blob.size(), kSimpleBlobHeaderBytes,
                                                   kSimpleBlobType, "SIMPLEBLOB");
        status != KeyBlobStatus::kOk) {
      return Refused<SessionKeyHandle>(status, std::move(why));
    }
    const std::string what = "SIMPLEBLOB";
    SessionCipher cipher{};
    const std::uint32_t algId = LoadLittleEndian32(bytes + 4);
    const std::uint32_t wrapAlgId = LoadLittleEndian32(bytes + 8);
    // Both fields must match: a known session cipher at offset 4 and RSA key exchange at offset 8.
    if (!CipherForAlgId(algId, cipher) || wrapAlgId != kCalgRsaKeyx) {
      return Refused<SessionKeyHandle>(KeyBlobStatus::kBadAlgorithm,
                                       what + " holds ALG_ID " + Hex32(algId) + " wrapped with " +
                                           Hex32(wrapAlgId) +
                                           "; expected RC4 or AES-256 under RSA key exchange");
    }
    const std::size_t modulusBytes = bits_ / 8;
    // The length must be exact: a 1024-bit key needs 140 bytes. Unlike the public-key import,
    // trailing bytes are refused.
    if (blob.size() != kSimpleBlobHeaderBytes + modulusBytes) {
      return Refused<SessionKeyHandle>(
          KeyBlobStatus::kBadLength, what + " of " + std::to_string(blob.size()) + " bytes for a " +
                                         std::to_string(bits_) + "-bit key; expected " +
                                         std::to_string(kSimpleBlobHeaderBytes + modulusBytes));
    }
    const auto& library = crypto::CryptoLibrary::Get();
    // An empty reason means OpenSSL can run this cipher. Otherwise the reason text becomes the
    // description.
    if (const auto reason = library.CipherUnavailableReason(cipher); !reason.empty()) {
      return Refused<SessionKeyHandle>(KeyBlobStatus::kCryptoError, std::string(reason));
    }

    // Undo CryptoAPI's byte order, then decrypt without OpenSSL's padding check: its PKCS#1
    // code may answer bad padding with a made-up key (implicit rejection) where CryptoAPI
    // refuses, and the block is checked below as CryptoAPI's import does, a little stricter.
    ScrubbedBytes cipherText(modulusBytes);
    // The copy reverses the bytes into the big-endian order that OpenSSL expects.
    std::reverse_copy(blob.begin() + kSimpleBlobHeaderBytes, blob.end(), cipherText.bytes.begin());
    ScrubbedBytes block(modulusBytes);
    const crypto::PkeyCtxPtr rsa(
        EVP_PKEY_CTX_new_from_pkey(library.Context(), key_.get(), nullptr));
    std::size_t blockBytes = modulusBytes;
    // With RSA_NO_PADDING the whole raw block comes back, so anything other than modulusBytes of
    // output is refused.
    if (!rsa || EVP_PKEY_decrypt_init(rsa.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(rsa.get(), RSA_NO_PADDING) != 1 ||
        EVP_PKEY_decrypt(rsa.get(), block.bytes.data(), &blockBytes, cipherText.bytes.data(),
                         modulusBytes) != 1 ||
        blockBytes != modulusBytes) {
      // In practice: cipher text not below the modulus, so not made with this key.
      return Refused<SessionKeyHandle>(
          KeyBlobStatus::kBadPadding,
          what + " does not decrypt with this key: " + crypto::TakeOpenSslError());
    }

    const auto& em = block.bytes;
    // modulusBytes is at least 48, so em[0] and em[1] always exist.
    if (em[0] != 0x00 || em[1] != 0x02) {
      return Refused<SessionKeyHandle>(KeyBlobStatus::kBadPadding,
                                       what + " does not hold a PKCS#1 v1.5 encryption block");
    }
    // The first zero after 00 02 ends the padding, so every padding byte before it is nonzero.
    const auto separator = std::find(em.begin() + 2, em.end(), std::uint8_t{0});
    const auto paddingBytes = static_cast<std::size_t>(separator - (em.begin() + 2));
    // Example: in a 128-byte block carrying an AES-256 key, the padding is 128 - 3 - 32 = 93
    // bytes.
    if (separator == em.end() || paddingBytes < kMinPaddingBytes) {
      return Refused<SessionKeyHandle>(KeyBlobStatus::kBadPadding,
                                       what + " padding is unterminated or shorter than 8 bytes");
    }
    // keyBytes points into block, which is wiped when this scope ends. The SessionKey is built
    // from these bytes before then.
    const std::span<const std::uint8_t> keyBytes(
        &*separator + 1, static_cast<std::size_t>(em.end() - separator - 1));
    // The required length depends on the cipher: 5 bytes for RC4-40, 32 for AES-256.
    if (keyBytes.size() != SessionKeyLength(cipher)) {
      return Refused<SessionKeyHandle>(
          KeyBlobStatus::kBadKeyLength,
          what + " holds a " + std::to_string(keyBytes.size()) + "-byte key for ALG_ID " +
              Hex32(algId) + ", which needs " + std::to_string(SessionKeyLength(cipher)));
    }
    return Result{KeyBlobStatus::kOk, std::string(),
                  std::make_shared<SessionKey>(cipher, keyBytes)};
  } catch (...) {
    // Clears anything OpenSSL queued before the throw. The empty description matches the
    // importer's out-of-memory path.
    crypto::DiscardOpenSslErrors();
    return LibraryFailure<SessionKeyHandle>();
  }
}

}  // namespace qrv
