// Decoding the bytes of a language file to UTF-8: UTF-8 with or without a byte-order mark, or
// UTF-16 (little- or big-endian) with a byte-order mark.
#pragma once

#include <string>
#include <string_view>

namespace qrv {

enum class TextFileEncoding { kUtf8, kUtf8WithBom, kUtf16Le, kUtf16Be };

struct DecodedTextFile {
  std::string text;  // UTF-8, without the byte-order mark
  TextFileEncoding encoding = TextFileEncoding::kUtf8;
};

// Never fails: bytes that are not valid in the detected encoding become U+FFFD, an odd last
// byte of UTF-16 text is ignored, so a damaged file still yields every text that survived.
DecodedTextFile DecodeTextFile(std::string_view bytes);

}  // namespace qrv
