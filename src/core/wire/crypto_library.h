// The private OpenSSL library context that all of core's cryptography runs in: the "default"
// and "legacy" providers, and the algorithms fetched from them once for every thread to share.
#pragma once

#include <openssl/types.h>

#include <string>
#include <string_view>

#include "core/wire/session_key.h"

namespace qrv::crypto {

class CryptoLibrary {
 public:
  // The process's one instance, created by whichever thread asks first. Never throws: what
  // could not be loaded shows as a null algorithm with a reason.
  static const CryptoLibrary& Get() noexcept;

  CryptoLibrary(const CryptoLibrary&) = delete;
  CryptoLibrary& operator=(const CryptoLibrary&) = delete;

  // Pass this to every *_ex / *_from_* call, so that nothing depends on the process-wide
  // default context (which an application or a configuration file may have changed).
  // Null only when OpenSSL could not allocate it.
  OSSL_LIB_CTX* Context() const noexcept { return context_; }

  // "RC4" (legacy provider) for kRc4_40, "AES-256-CBC" for kAes256; null when unavailable.
  // The objects are immutable and may be used by any number of threads at once.
  const EVP_CIPHER* Cipher(SessionCipher cipher) const noexcept;
  // MD5, for the wire digests.
  const EVP_MD* Md5() const noexcept { return md5_; }

  // Empty when keys of this cipher can be used; otherwise a sentence for the user and the log,
  // such as the one saying that the legacy provider (RC4) is not installed.
  std::string_view CipherUnavailableReason(SessionCipher cipher) const noexcept;

 private:
  CryptoLibrary() noexcept;
  ~CryptoLibrary();

  OSSL_LIB_CTX* context_ = nullptr;
  OSSL_PROVIDER* defaultProvider_ = nullptr;
  OSSL_PROVIDER* legacyProvider_ = nullptr;
  EVP_CIPHER* rc4_ = nullptr;
  EVP_CIPHER* aes256Cbc_ = nullptr;
  EVP_MD* md5_ = nullptr;
};

// The reason of the oldest error OpenSSL queued on this thread ("unknown" when none), and an
// empty queue afterwards, so that one failure is never reported again by an unrelated call.
std::string TakeOpenSslError();

// Empties this thread's OpenSSL error queue after an expected failure (a padding check).
void DiscardOpenSslErrors() noexcept;

}  // namespace qrv::crypto
