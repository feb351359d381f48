// The private OpenSSL library context with the default and legacy providers loaded.
#include "core/wire/crypto_library.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace qrv::crypto {
namespace {

constexpr std::string_view kNoContext =
    "OpenSSL could not create a library context: session keys are unavailable";
constexpr std::string_view kLegacyProviderMissing =
    "OpenSSL's legacy provider is not installed: RC4 session keys are unavailable";
constexpr std::string_view kAesMissing =
    "OpenSSL does not provide AES-256-CBC: AES session keys are unavailable";
constexpr std::string_view kUnknownCipher = "unknown session cipher";

}  // namespace

const CryptoLibrary& CryptoLibrary::Get() noexcept {
  // A function-local static: C++ runs the constructor exactly once even when several session
  // threads ask at the same moment, and the others wait for it.
  static const CryptoLibrary library;
  return library;
}

CryptoLibrary::CryptoLibrary() noexcept {
  // OpenSSL registers its own exit handler on initialisation. Doing that before this object
  // is complete makes the handler run after our destructor, not before it.
  OPENSSL_init_crypto(0, nullptr);
  context_ = OSSL_LIB_CTX_new();
  if (context_ == nullptr) {
    ERR_clear_error();
    return;
  }
  // Loading a provider explicitly stops the default one from loading implicitly, so both
  // are named. RC4 lives only in the legacy provider since OpenSSL 3.
  defaultProvider_ = OSSL_PROVIDER_load(context_, "default");
  legacyProvider_ = OSSL_PROVIDER_load(context_, "legacy");
  if (legacyProvider_ != nullptr) rc4_ = EVP_CIPHER_fetch(context_, "RC4", nullptr);
  aes256Cbc_ = EVP_CIPHER_fetch(context_, "AES-256-CBC", nullptr);
  md5_ = EVP_MD_fetch(context_, "MD5", nullptr);
  // A missing legacy module leaves an error on the queue of whichever thread got here first.
  ERR_clear_error();
}

CryptoLibrary::~CryptoLibrary() {
  EVP_MD_free(md5_);
  EVP_CIPHER_free(aes256Cbc_);
  EVP_CIPHER_free(rc4_);
  if (legacyProvider_ != nullptr) OSSL_PROVIDER_unload(legacyProvider_);
  if (defaultProvider_ != nullptr) OSSL_PROVIDER_unload(defaultProvider_);
  OSSL_LIB_CTX_free(context_);
}

const EVP_CIPHER* CryptoLibrary::Cipher(SessionCipher cipher) const noexcept {
  switch (cipher) {
    case SessionCipher::kRc4_40:
      return rc4_;
    case SessionCipher::kAes256:
      return aes256Cbc_;
  }
  return nullptr;
}

std::string_view CryptoLibrary::CipherUnavailableReason(SessionCipher cipher) const noexcept {
  if (context_ == nullptr) return kNoContext;
  switch (cipher) {
    case SessionCipher::kRc4_40:
      return rc4_ != nullptr ? std::string_view() : kLegacyProviderMissing;
    case SessionCipher::kAes256:
      return aes256Cbc_ != nullptr ? std::string_view() : kAesMissing;
  }
  return kUnknownCipher;
}

std::string TakeOpenSslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown";
  const char* reason = ERR_reason_error_string(code);
  return reason != nullptr ? reason : "error " + std::to_string(ERR_GET_REASON(code));
}

void DiscardOpenSslErrors() noexcept {
  ERR_clear_error();
}

}  // namespace qrv::crypto
