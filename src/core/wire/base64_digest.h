// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) and MD5 digests of texts and bytes,
// as the address book, the options and the logon's version record store them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/wire/byte_buffer.h"

namespace qrv {

// Base64 of the text's UTF-16LE bytes: "A" encodes the two bytes 41 00 as "QQA=".
std::string EncodeTextBase64(std::string_view text);
// The reverse. nullopt when the input is not Base64 (see DecodeBytesBase64 for what is
// accepted) or decodes to an odd number of bytes, which no UTF-16 text has.
[[nodiscard]] std::optional<std::string> DecodeTextBase64(std::string_view base64);

std::string EncodeBytesBase64(std::span<const std::uint8_t> bytes);
// All bytes of the buffer, from the first, whatever its position.
std::string EncodeBytesBase64(const ByteBuffer& buffer);

// Empties the buffer, writes the decoded bytes and leaves it positioned after them. Returns
// false, leaving the buffer empty, when the input is malformed.
//
// Accepted: the RFC 4648 alphabet in groups of four characters, the last group padded with
// "=" to four; CR, LF, tab and space anywhere are ignored, because encoders on Windows break
// long output into lines. Rejected: any other character, a missing or misplaced "=", and a
// last group whose unused low bits are not zero (no encoder writes those, so such text is
// damaged rather than merely unusual).
[[nodiscard]] bool DecodeBytesBase64(std::string_view base64, ByteBuffer& buffer);

// MD5 (RFC 1321) of the text's UTF-16LE bytes, as 32 upper-case hexadecimal digits.
std::string TextDigest(std::string_view text);
// MD5 of the bytes, as 32 upper-case hexadecimal digits.
std::string BytesDigest(std::span<const std::uint8_t> bytes);

}  // namespace qrv
