// Blowfish-ECB encryption of saved passwords through the core's OpenSSL library context.
#include "core/addressbook/password_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "core/wire/base64_digest.h"
#include "core/wire/byte_buffer.h"
#include "core/wire/crypto_library.h"
#include "core/wire/openssl_handles.h"

namespace qrv {
namespace {

constexpr std::size_t kBlowfishBlock = 8;
// A saved password is short; this only keeps EVP's int lengths and the buffers sane when a
// damaged address book holds something huge in its place.
constexpr std::size_t kMaxPasswordBytes = 1u << 20;

constexpr std::string_view kNoBlowfish =
    "OpenSSL's legacy provider (Blowfish) is not installed: saved passwords are unavailable";
constexpr std::string_view kNoDigest =
    "OpenSSL does not provide SHA-256: saved passwords are "
    "unavailable";

// Plain text buffers are wiped before their memory is released.
class SecretBytes {
 public:
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  ~SecretBytes() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  unsigned char* Data() noexcept { return bytes_.data(); }
  std::size_t Size() const noexcept { return bytes_.size(); }

 private:
  std::vector<unsigned char> bytes_;
};

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

PasswordCipher::PasswordCipher(std::string_view passPhrase) {
  const auto& library = crypto::CryptoLibrary::Get();
  if (library.Context() == nullptr) return;
  // The library context has the legacy provider loaded already; fetching from it (not from
  // the process default) works whatever an application's OpenSSL configuration says.
  blowfish_ = EVP_CIPHER_fetch(library.Context(), "BF-ECB", nullptr);
  EVP_MD* sha256 = EVP_MD_fetch(library.Context(), "SHA256", nullptr);
  if (sha256 != nullptr) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digestLength = 0;
    keyReady_ = EVP_Digest(passPhrase.data(), passPhrase.size(), digest.data(), &digestLength,
                           sha256, nullptr) == 1 &&
                digestLength >= key_.size();
    if (keyReady_) std::copy_n(digest.begin(), key_.size(), key_.begin());
    OPENSSL_cleanse(digest.data(), digest.size());
    EVP_MD_free(sha256);
  }
  if (Available()) {
    // Blowfish's key schedule costs as much as encrypting about 4 KiB; it is done once here
    // and copied for each password (an address book of thousands of entries encrypts one
    // password per entry as it loads). Without the copies every call keys a context itself.
    encryptTemplate_ = EVP_CIPHER_CTX_new();
    decryptTemplate_ = EVP_CIPHER_CTX_new();
    if (encryptTemplate_ == nullptr || decryptTemplate_ == nullptr ||
        EVP_EncryptInit_ex2(encryptTemplate_, blowfish_, key_.data(), nullptr, nullptr) != 1 ||
        EVP_DecryptInit_ex2(decryptTemplate_, blowfish_, key_.data(), nullptr, nullptr) != 1) {
      EVP_CIPHER_CTX_free(encryptTemplate_);
      EVP_CIPHER_CTX_free(decryptTemplate_);
      encryptTemplate_ = decryptTemplate_ = nullptr;
    }
    // Every record starts with the empty password's encrypted form, and every record whose
    // password is not saved is written with it: ECB gives the same text each time.
    emptyPassword_ = Encrypt({}).value_or(std::string());
  }
  crypto::DiscardOpenSslErrors();
}

PasswordCipher::~PasswordCipher() {
  EVP_CIPHER_CTX_free(encryptTemplate_);
  EVP_CIPHER_CTX_free(decryptTemplate_);
  OPENSSL_cleanse(key_.data(), key_.size());
  EVP_CIPHER_free(blowfish_);
}

bool PasswordCipher::StartContext(EVP_CIPHER_CTX* context, bool encrypt) const {
  const EVP_CIPHER_CTX* keyed = encrypt ? encryptTemplate_ : decryptTemplate_;
  // Copying only reads the template, so threads may encrypt and decrypt at the same time.
  if (keyed != nullptr && EVP_CIPHER_CTX_copy(context, keyed) == 1) return true;
  return encrypt ? EVP_EncryptInit_ex2(context, blowfish_, key_.data(), nullptr, nullptr) == 1
                 : EVP_DecryptInit_ex2(context, blowfish_, key_.data(), nullptr, nullptr) == 1;
}

std::string_view PasswordCipher::UnavailableReason() const noexcept {
  if (blowfish_ == nullptr) return kNoBlowfish;
  if (!keyReady_) return kNoDigest;
  return {};
}

std::optional<std::string> PasswordCipher::Encrypt(std::string_view password) const {
  if (password.empty() && !emptyPassword_.empty()) return emptyPassword_;
  if (!Available() || password.size() > kMaxPasswordBytes) return std::nullopt;
  crypto::CipherCtxPtr context(EVP_CIPHER_CTX_new());
  if (!context || !StartContext(context.get(), true)) {
    crypto::DiscardOpenSslErrors();
    return std::nullopt;
  }
  // EVP pads PKCS#7 by default: 1 to 8 bytes, so the output is at most one block longer.
  std::vector<std::uint8_t> encrypted(password.size() + kBlowfishBlock);
  int written = 0;
  int finalWritten = 0;
  if (EVP_EncryptUpdate(context.get(), encrypted.data(), &written,
                        reinterpret_cast<const unsigned char*>(password.data()),
                        static_cast<int>(password.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), encrypted.data() + written, &finalWritten) != 1) {
    crypto::DiscardOpenSslErrors();
    return std::nullopt;
  }
  encrypted.resize(static_cast<std::size_t>(written + finalWritten));
  return EncodeBytesBase64(encrypted);
}

std::optional<std::string> PasswordCipher::Decrypt(std::string_view encrypted) const {
  if (!Available() || encrypted.size() > 2 * kMaxPasswordBytes) return std::nullopt;
  ByteBuffer cipherText;
  if (!DecodeBytesBase64(encrypted, cipherText) || cipherText.Empty() ||
      cipherText.Size() % kBlowfishBlock != 0) {
    return std::nullopt;
  }
  crypto::CipherCtxPtr context(EVP_CIPHER_CTX_new());
  if (!context || !StartContext(context.get(), false)) {
    crypto::DiscardOpenSslErrors();
    return std::nullopt;
  }
  SecretBytes plain(cipherText.Size() + kBlowfishBlock);
  int written = 0;
  int finalWritten = 0;
  if (EVP_DecryptUpdate(context.get(), plain.Data(), &written, cipherText.Data(),
                        static_cast<int>(cipherText.Size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), plain.Data() + written, &finalWritten) != 1) {
    // A padding that does not check out: another key, another build, or damaged text.
    crypto::DiscardOpenSslErrors();
    return std::nullopt;
  }
  const std::string_view text(reinterpret_cast<const char*>(plain.Data()),
                              static_cast<std::size_t>(written + finalWritten));
  if (!IsUtf8(text)) return std::nullopt;
  return std::string(text);
}

}  // namespace qrv
