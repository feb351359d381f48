// Byte-order-mark detection and conversion of language files to UTF-8.
#include "core/lang/text_file_decoding.h"

#include <cstddef>

#include "core/wire/text_encoding.h"

namespace qrv {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(
        static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return Utf16ToUtf8(units);
}

}  // namespace

DecodedTextFile DecodeTextFile(std::string_view bytes) {
  if (bytes.starts_with(kUtf16LeBom)) {
    return {Utf16BytesToUtf8(bytes.substr(kUtf16LeBom.size()), false), TextFileEncoding::kUtf16Le};
  }
  if (bytes.starts_with(kUtf16BeBom)) {
    return {Utf16BytesToUtf8(bytes.substr(kUtf16BeBom.size()), true), TextFileEncoding::kUtf16Be};
  }
  TextFileEncoding encoding = TextFileEncoding::kUtf8;
  if (bytes.starts_with(kUtf8Bom)) {
    bytes.remove_prefix(kUtf8Bom.size());
    encoding = TextFileEncoding::kUtf8WithBom;
  }
  // The round trip through UTF-16 replaces every invalid sequence by U+FFFD, so the text
  // handed on is always valid UTF-8 whatever the file held.
  return {Utf16ToUtf8(Utf8ToUtf16(bytes)), encoding};
}

}  // namespace qrv
