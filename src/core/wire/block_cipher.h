// Encryption of whole blocks with a session key: every block is one complete message, so
// the cipher restarts for each (RC4 from its first key-stream byte, AES from the zero IV).
//
// All functions are safe to call from any thread at the same time, with the same key or
// different ones. None raises: false means "do not send this block".
#pragma once

#include <string>
#include <string_view>

#include "core/platform/ansi_code_page.h"
#include "core/wire/byte_buffer.h"
#include "core/wire/session_key.h"

namespace qrv {

// Replaces the buffer's contents with their encryption and rewinds it. False (contents
// unspecified) for an empty or revoked key or a library failure.
[[nodiscard]] bool EncryptBlock(const SessionKeyHandle& key, ByteBuffer& buffer) noexcept;

// Replaces the buffer's contents with their decryption and rewinds it. False for an empty or
// revoked key, an empty buffer (a CryptoAPI peer cannot decrypt zero bytes either) or
// cipher text that does not decrypt (bad AES length or padding).
[[nodiscard]] bool DecryptBlock(const SessionKeyHandle& key, ByteBuffer& buffer) noexcept;

// Clears the buffer, writes the text as UTF-16LE and encrypts it.
[[nodiscard]] bool EncryptText(const SessionKeyHandle& key, std::string_view text,
                               ByteBuffer& buffer) noexcept;

// Clears the buffer, writes the text in the ANSI code page and encrypts it.
[[nodiscard]] bool EncryptAnsiText(const SessionKeyHandle& key, std::string_view text,
                                   const platform::AnsiCodePage& codePage,
                                   ByteBuffer& buffer) noexcept;

// Decrypts the buffer and reads it as UTF-16LE text. False, text unchanged, when the buffer
// holds fewer than 2 bytes or does not decrypt.
[[nodiscard]] bool DecryptText(const SessionKeyHandle& key, ByteBuffer& buffer,
                               std::string& text) noexcept;

}  // namespace qrv
