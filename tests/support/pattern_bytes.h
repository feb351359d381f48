// Deterministic file contents for transfer tests: bytes that differ from chunk to chunk and
// do not compress, so that every chunk travels whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qrv::test {

inline std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed;
  for (char& c : bytes) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

}  // namespace qrv::test
