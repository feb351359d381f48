// Text encodings used inside blocks: UTF-16LE text (no BOM, no terminator), ANSI text and
// ANSI string lists. Text in memory is always UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/ansi_code_page.h"
#include "core/wire/byte_buffer.h"

namespace qrv {

// UTF-8 to UTF-16 code units. Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 code units to UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Writes the text as UTF-16LE at the buffer's position (2 bytes per code unit).
void WriteUtf16Text(ByteBuffer& buffer, std::string_view utf8);
// The UTF-16LE bytes of a text, as a byte string.
std::string Utf16LeBytes(std::string_view utf8);
// Reads bytes as UTF-16LE text of (size / 2) code units; an odd last byte is ignored.
std::string ReadUtf16Text(std::span<const std::uint8_t> bytes);

// Writes the text converted to the ANSI code page at the buffer's position.
void WriteAnsiText(ByteBuffer& buffer, std::string_view utf8,
                   const platform::AnsiCodePage& codePage);
std::string ReadAnsiText(std::span<const std::uint8_t> bytes,
                         const platform::AnsiCodePage& codePage);

// ANSI string list: every item (the last one too) followed by CR LF.
void WriteAnsiStringList(ByteBuffer& buffer, const std::vector<std::string>& items,
                         const platform::AnsiCodePage& codePage);
// Splits at CR LF or a lone LF; a last item without a line end still counts.
std::vector<std::string> ReadAnsiStringList(std::span<const std::uint8_t> bytes,
                                            const platform::AnsiCodePage& codePage);

}  // namespace qrv
