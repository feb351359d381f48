// Telling well-formed UTF-8 from the rest, one character at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace qrv {

// Length of the well-formed UTF-8 sequence at the start of text (1 for ASCII), or 0 when it is
// malformed: a bad lead byte, truncated, over-long, a surrogate or beyond U+10FFFF. The code
// point goes to *codePoint when one is asked for.
inline std::size_t Utf8SequenceLength(std::string_view text, char32_t* codePoint = nullptr) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    length = 1, value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  if (codePoint != nullptr) *codePoint = value;
  return length;
}

}  // namespace qrv
