// Random GUID texts from a cryptographic random source.
#include "addressbook/uid.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <random>

namespace qrv {

std::string GenerateUID() {
  // OpenSSL's generator is seeded from the kernel's and costs far less per call than
  // std::random_device, which may ask the processor for a fresh seed every time (loading an
  // address book makes a few identities per entry). std::random_device stays as the fallback.
  std::array<std::uint8_t, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    thread_local std::random_device random;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      const std::uint32_t word = random();
      for (std::size_t k = 0; k < 4; ++k)
        bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
  }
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
