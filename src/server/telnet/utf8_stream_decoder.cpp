// Decoding UTF-8 that arrives in pieces.
#include "server/telnet/utf8_stream_decoder.h"

#include "core/base/utf8_sequence.h"

namespace qrv::server {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code points from U+10000 up become a surrogate pair. For U+1F600, c is 0xF600; 0xF600 >> 10 is
// 0x3D, giving 0xD83D, and 0xF600 & 0x3FF is 0x200, giving 0xDC00 + 0x200 = 0xDE00.
void Append(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// The length a lead byte announces; 0 for a byte that cannot lead.
std::size_t Announced(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

bool IsContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

// Bytes held back from the previous piece are put in front of this one, so a character cut between
// two calls is decoded whole.
void Utf8StreamDecoder::Decode(std::string_view piece, std::u16string& out) {
  std::string joined;
  if (!partial_.empty()) {
    joined = partial_;
    joined += piece;
    partial_.clear();
    piece = joined;
  }
  std::size_t i = 0;
  while (i < piece.size()) {
    char32_t c = 0;
    // A length of 0 means no character could be decoded at i; such bytes go to the handling below.
    const std::size_t length = Utf8SequenceLength(piece.substr(i), &c);
    if (length > 0) {
      Append(c, out);
      i += length;
      continue;
    }
    const std::size_t need = Announced(static_cast<unsigned char>(piece[i]));
    const std::size_t left = piece.size() - i;
    // Bytes are held back only when the sequence runs past the end of the piece and every byte
    // after the lead is a continuation. E2 82 at the end announces 3 with 2 left and waits; E2 41
    // becomes U+FFFD at once.
    if (need > left) {
      bool fits = true;
      for (std::size_t k = 1; k < left; ++k)
        fits = fits && IsContinuation(piece[i + k]);
      if (fits) {
        partial_.assign(piece.substr(i));
        return;
      }
    }
    out += kReplacement;
    ++i;
    // The continuation bytes of a broken character go with it.
    while (i < piece.size() && IsContinuation(piece[i]) && need > 1)
      ++i;
  }
}

void Utf8StreamDecoder::Finish(std::u16string& out) {
  // A cut character still waiting when the stream ends gives a single U+FFFD, whatever its length.
  if (!partial_.empty()) out += kReplacement;
  partial_.clear();
}

}  // namespace qrv::server
