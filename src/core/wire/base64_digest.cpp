// Base64 coding and MD5 digests of texts and byte buffers.
#include "core/wire/base64_digest.h"

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <vector>

#include "core/base/error.h"
#include "core/wire/text_encoding.h"

namespace qrv {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kNotBase64 = 0xFF;  // any value with the top bit set fails a group
constexpr std::uint8_t kBlank = 0xFE;

// Character -> 6-bit value; kBlank for the line-break characters that are skipped; kNotBase64
// for everything else, "=" included (padding is checked by position, not by lookup).
constexpr std::array<std::uint8_t, 256> kDecodeTable = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotBase64);
  for (std::uint8_t i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = i;
  for (const char c : {'\r', '\n', '\t', ' '})
    table[static_cast<unsigned char>(c)] = kBlank;
  return table;
}();

std::uint8_t Lookup(char c) {
  return kDecodeTable[static_cast<unsigned char>(c)];
}

// The text without blanks; copies into storage only when there are blanks to drop.
std::string_view WithoutBlanks(std::string_view text, std::string& storage) {
  std::size_t i = 0;
  while (i < text.size() && Lookup(text[i]) != kBlank)
    ++i;
  if (i == text.size()) return text;
  storage.assign(text.substr(0, i));
  for (; i < text.size(); ++i) {
    if (Lookup(text[i]) != kBlank) storage.push_back(text[i]);
  }
  return storage;
}

// The decoded length of blank-free Base64, or -1 when its length or padding is malformed.
std::ptrdiff_t DecodedLength(std::string_view compact) {
  if (compact.size() % 4 != 0) return -1;
  std::size_t padding = 0;
  if (!compact.empty() && compact.back() == kPad) {
    padding = compact[compact.size() - 2] == kPad ? 2 : 1;
  }
  return static_cast<std::ptrdiff_t>(compact.size() / 4 * 3 - padding);
}

// Decodes blank-free Base64 whose length DecodedLength accepted into out. False on a character
// outside the alphabet (a "=" before the padding included) or non-zero unused bits.
bool DecodeGroups(std::string_view compact, std::uint8_t* out) {
  if (compact.empty()) return true;
  const std::size_t fullGroups = compact.size() / 4 - 1;
  const char* in = compact.data();
  for (std::size_t g = 0; g < fullGroups; ++g, in += 4, out += 3) {
    const std::uint32_t a = Lookup(in[0]), b = Lookup(in[1]), c = Lookup(in[2]), d = Lookup(in[3]);
    if (((a | b | c | d) & 0x80) != 0) return false;
    const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
    out[0] = static_cast<std::uint8_t>(bits >> 16);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(bits);
  }
  // The last group: "xy==" holds one byte, "xyz=" two, "xyzw" three.
  const std::uint32_t a = Lookup(in[0]), b = Lookup(in[1]);
  const bool twoPads = in[2] == kPad && in[3] == kPad;
  const bool onePad = in[2] != kPad && in[3] == kPad;
  const std::uint32_t c = twoPads ? 0 : Lookup(in[2]);
  const std::uint32_t d = (twoPads || onePad) ? 0 : Lookup(in[3]);
  if (((a | b | c | d) & 0x80) != 0) return false;
  if ((twoPads && (b & 0x0F) != 0) || (onePad && (c & 0x03) != 0)) return false;
  const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
  out[0] = static_cast<std::uint8_t>(bits >> 16);
  if (!twoPads) out[1] = static_cast<std::uint8_t>(bits >> 8);
  if (!twoPads && !onePad) out[2] = static_cast<std::uint8_t>(bits);
  return true;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Md5Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    // Only a crypto library configured without MD5 (a FIPS-only set-up) gets here.
    throw Error(ErrorKind::kCryptoError, "MD5 is not available from the crypto library");
  }
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string hex(2 * length, '\0');
  for (unsigned int i = 0; i < length; ++i) {
    hex[2 * i] = kHexDigits[digest[i] >> 4];
    hex[2 * i + 1] = kHexDigits[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace

std::string EncodeBytesBase64(std::span<const std::uint8_t> bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, kPad);
  const std::uint8_t* in = bytes.data();
  char* o = out.data();
  std::size_t left = bytes.size();
  for (; left >= 3; left -= 3, in += 3, o += 4) {
    const std::uint32_t bits = (std::uint32_t{in[0]} << 16) | (in[1] << 8) | in[2];
    o[0] = kAlphabet[bits >> 18];
    o[1] = kAlphabet[(bits >> 12) & 0x3F];
    o[2] = kAlphabet[(bits >> 6) & 0x3F];
    o[3] = kAlphabet[bits & 0x3F];
  }
  if (left != 0) {  // one or two bytes left: the string already ends in the padding
    const std::uint32_t bits = (std::uint32_t{in[0]} << 16) | (left == 2 ? in[1] << 8 : 0);
    o[0] = kAlphabet[bits >> 18];
    o[1] = kAlphabet[(bits >> 12) & 0x3F];
    if (left == 2) o[2] = kAlphabet[(bits >> 6) & 0x3F];
  }
  return out;
}

std::string EncodeBytesBase64(const ByteBuffer& buffer) {
  return EncodeBytesBase64(buffer.Bytes());
}

bool DecodeBytesBase64(std::string_view base64, ByteBuffer& buffer) {
  buffer.Clear();
  std::string storage;
  const std::string_view compact = WithoutBlanks(base64, storage);
  const std::ptrdiff_t length = DecodedLength(compact);
  if (length < 0) return false;
  buffer.ResizeForOverwrite(static_cast<std::size_t>(length));
  if (!DecodeGroups(compact, buffer.Data())) {
    buffer.Clear();
    return false;
  }
  buffer.Seek(buffer.Size());
  return true;
}

std::string EncodeTextBase64(std::string_view text) {
  return EncodeBytesBase64(AsBytes(Utf16LeBytes(text)));
}

std::optional<std::string> DecodeTextBase64(std::string_view base64) {
  std::string storage;
  const std::string_view compact = WithoutBlanks(base64, storage);
  const std::ptrdiff_t length = DecodedLength(compact);
  if (length < 0 || length % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (!DecodeGroups(compact, bytes.data())) return std::nullopt;
  return ReadUtf16Text(bytes);
}

std::string TextDigest(std::string_view text) {
  return Md5Hex(AsBytes(Utf16LeBytes(text)));
}

std::string BytesDigest(std::span<const std::uint8_t> bytes) {
  return Md5Hex(bytes);
}

}  // namespace qrv
