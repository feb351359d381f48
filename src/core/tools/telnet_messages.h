// The rounds of the console session (session code 9), written and read by the console and the
// server peer with the same functions. After the session code and the FConnectionID line
// every round is:
//
//   V->S  integer 0                      the account is unchanged
//      or integer 1, integer MODE        a change of account;
//   S->V     integer ANSWER              0 accepted, negative refused (then the round ends)
//   S->V  integer N, then N bytes        the output: UTF-16LE text encrypted as one block
//                                        (N = 0: no output)
//   V->S  integer N, then N bytes        one command line, encrypted like EncryptText
//                                        (N = 0: no input)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/wire/byte_buffer.h"
#include "core/wire/byte_stream.h"
#include "core/wire/session_key.h"

namespace qrv {

// The account the server runs the command interpreter as.
enum class TelnetMode : std::int32_t {
  kSystem = 0,
  kCurrentUser = 1,
};

inline constexpr std::int32_t kTelnetModeUnchanged = 0;
inline constexpr std::int32_t kTelnetModeChange = 1;
inline constexpr std::int32_t kTelnetModeAccepted = 0;
inline constexpr std::int32_t kTelnetModeRefused = -1;

// The longest output block a console accepts: a server sends far less per round (the peer
// 256 KiB), and a longer announcement ends the session before anything is allocated.
inline constexpr std::size_t kMaxTelnetOutputBlock = 4 * 1024 * 1024;
// The longest command line block either side accepts (a line is at most 16,384 characters
// on the console's side, two bytes each, plus the cipher's padding).
inline constexpr std::size_t kMaxTelnetInputBlock = 64 * 1024;

// --- The account (console side).
void SendModeUnchanged(IByteStream& stream);
void SendModeChange(IByteStream& stream, std::int32_t mode);
std::int32_t ReceiveModeAnswer(IByteStream& stream);

// --- The account (server side): nullopt for "unchanged", the mode asked for otherwise.
// Any other first integer throws Error(kProtocolError).
std::optional<std::int32_t> ReceiveModeRequest(IByteStream& stream);
void SendModeAnswer(IByteStream& stream, std::int32_t answer);

// --- The output. The server sends UTF-16 code units as they are (a lone surrogate too);
// false, sending nothing, when the key cannot encrypt. Empty text sends integer 0.
[[nodiscard]] bool SendTelnetOutput(IByteStream& stream, const SessionKeyHandle& key,
                                    std::u16string_view text);

enum class TelnetBlockStatus {
  kOk,             // text holds what arrived (empty for N = 0)
  kTooLong,        // N beyond the limit (or negative): nothing was read or allocated
  kDecryptFailed,  // the bytes did not decrypt
};

// Reads one output block into code units: N / 2 of them after decryption (an odd last byte
// is dropped). `block` is scratch space kept between rounds.
TelnetBlockStatus ReceiveTelnetOutput(IByteStream& stream, const SessionKeyHandle& key,
                                      ByteBuffer& block, std::u16string& text,
                                      std::size_t maxLength = kMaxTelnetOutputBlock);

// --- The input. An empty line sends integer 0; false, sending nothing, when the key cannot
// encrypt.
[[nodiscard]] bool SendTelnetInput(IByteStream& stream, const SessionKeyHandle& key,
                                   std::string_view line);
// The server's reading: nullopt for integer 0, the line otherwise. A block that is too long
// throws Error(kProtocolError); one that does not decrypt throws Error(kCryptoError).
std::optional<std::string> ReceiveTelnetInput(IByteStream& stream, const SessionKeyHandle& key);

}  // namespace qrv
