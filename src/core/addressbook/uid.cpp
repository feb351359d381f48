// Random GUID texts from a cryptographic random source.
#include "core/addressbook/uid.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>

namespace qrv {
namespace {

// Random bytes drawn from OpenSSL's generator in batches: each call costs about as much as
// formatting a whole identity, and loading an address book makes several identities per
// entry. The batch is per thread, so threads never share or wait for it. (A child process
// would inherit the rest of a batch; the programs only fork to start another program.)
class RandomBatch {
 public:
  void Fill(std::uint8_t* out, std::size_t size) {
    if (used_ + size > bytes_.size()) Refill();
    std::memcpy(out, bytes_.data() + used_, size);
    // Bytes handed out are overwritten, so no later identity can repeat them.
    std::memset(bytes_.data() + used_, 0, size);
    used_ += size;
  }

 private:
  void Refill() {
    if (RAND_bytes(bytes_.data(), static_cast<int>(bytes_.size())) != 1) {
      // std::random_device as the fallback, should OpenSSL's generator fail.
      std::random_device random;
      for (std::size_t i = 0; i < bytes_.size(); i += 4) {
        const std::uint32_t word = random();
        std::memcpy(bytes_.data() + i, &word, 4);
      }
    }
    used_ = 0;
  }

  std::array<std::uint8_t, 4096> bytes_{};
  std::size_t used_ = sizeof bytes_;
};

}  // namespace

std::string GenerateUID() {
  // OpenSSL's generator is seeded from the kernel's; std::random_device, which may ask the
  // processor for a fresh seed on every call, is far slower per identity.
  thread_local RandomBatch random;
  std::array<std::uint8_t, 16> bytes{};
  random.Fill(bytes.data(), bytes.size());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "{";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  text += '}';
  return text;
}

bool IsUID(std::string_view text) noexcept {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const char c = text[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace qrv
