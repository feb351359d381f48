// The messages of a logon session (session code 3), read and written by the same functions
// in the console's logon thread and in the server peer. In order:
//
//   V->S  integer 3, line: the connection ID
//   S->V  integer: 1 = "I hold a logon under this ID, prove it"; anything else = no
//   V->S  block: the proof (only after a 1)
//   V->S  integer: 777 = log on; 0 = only tell me the state
//   S->V  integer: the status R, or the marker 777 followed by the server version, the
//         protocol version and then R. R = 1: logged on (the session ends here)
//   S->V  line: the server's MAC address; integer: the security level it demands
//   V->S  integer: 1 = go on, 0 = refused (the session ends)
//   S->V  block: RSA PUBLICKEYBLOB;  V->S  block: SIMPLEBLOB of the new session key
//   S->V  integer: the logon method (1 password, 2 Windows account)
//   V->S  block: the password, ANSI text encrypted with the new key (method 1)
//   V->S, S->V  blocks: the NTLM tokens, each encrypted with the new key, the console's
//         first, as long as the console's side needs another round (method 2)
//   S->V  integer: 1 = accepted
//   V->S, S->V  block each: the version record documents (servers from version 3405)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addressbook/version_record.h"
#include "core/platform/ansi_code_page.h"
#include "core/wire/byte_buffer.h"
#include "core/wire/byte_stream.h"
#include "core/wire/session_key.h"

namespace qrv {

// The server's answer to the connection ID when it holds a logon under it and wants proof.
inline constexpr std::int32_t kProofWanted = 1;
// What the console sends when it wants to log on (a status check sends 0).
inline constexpr std::int32_t kLogonWanted = 777;
// What a server sends before the versions and the status; older servers send the status alone.
inline constexpr std::int32_t kVersionMarker = 777;
// The status of a logon that stands, and the answer to a password (or account) that is right.
inline constexpr std::int32_t kLogonAccepted = 1;
// The console's answer to the security level: go on, or end the session.
inline constexpr std::int32_t kLevelAccepted = 1;
inline constexpr std::int32_t kLevelRefused = 0;
// Servers from this version swap version records after a logon.
inline constexpr std::int32_t kFirstVersionRecordServer = 3405;

enum class LogonMethod : std::int32_t {
  kPassword = 1,
  kWindowsAccount = 2,
};

// Security levels a server may demand: 1 and 2 get an RC4-40 key, 3 an AES-256 key.
std::optional<SessionCipher> CipherForSecurityLevel(std::int32_t level) noexcept;

// RC4-40 restarts its key stream with every block under the same key, so whoever records two
// blocks can recover plain text; AES-256 has no such weakness.
constexpr bool IsWeakCipher(SessionCipher cipher) noexcept {
  return cipher == SessionCipher::kRc4_40;
}

// "RC4-40" or "AES-256", for logs and the CLI.
std::string_view SessionCipherName(SessionCipher cipher) noexcept;

// Blocks longer than these are refused before anything is allocated. The proof is 42 bytes
// of UTF-16 text (48 under AES); a key blob is a header and one RSA number of at most
// 16384 bits; a password of a few hundred characters fits many times over.
inline constexpr std::size_t kMaxProofBlockBytes = 1024;
inline constexpr std::size_t kMaxPublicKeyBlobBytes = 20 + 16384 / 8;
inline constexpr std::size_t kMaxSimpleBlobBytes = 12 + 16384 / 8;
inline constexpr std::size_t kMaxPasswordBlockBytes = 16 * 1024;
// NTLM messages are a few hundred bytes; with the longest names and target information an
// AUTHENTICATE stays far below this.
inline constexpr std::size_t kMaxNtlmTokenBlockBytes = 64 * 1024;

// The proof block: the logon proof text encrypted with the key the console holds from its
// earlier logon; without a usable key, one byte, the first byte of that text's UTF-16 form.
ByteBuffer LogonProofBlock(const SessionKeyHandle& key);
// The server's check of a proof block against the key it bound to the connection ID.
bool IsLogonProof(const SessionKeyHandle& key, std::span<const std::uint8_t> block);

// The status, with or without the marker and versions in front of it.
struct LogonStatus {
  bool marker = false;  // the server sent 777, its version and protocol version
  std::int32_t serverVersion = 0;
  std::int32_t protocolVersion = 0;
  std::int32_t status = 0;
};
void SendLogonStatus(IByteStream& stream, const LogonStatus& status);
LogonStatus ReceiveLogonStatus(IByteStream& stream);

// The key blobs, each as one block. Throws Error(kProtocolError) for a longer block.
std::vector<std::uint8_t> ReceivePublicKeyBlob(IByteStream& stream);
std::vector<std::uint8_t> ReceiveSimpleBlob(IByteStream& stream);

// The password as ANSI text encrypted with the new session key. False, nothing sent, when it
// cannot be encrypted.
bool SendPasswordBlock(IByteStream& stream, const SessionKeyHandle& key, std::string_view password,
                       const platform::AnsiCodePage& codePage);
// The password the console sent (UTF-8); empty optional when the block does not decrypt. An
// empty block is the empty password (RC4 encrypts it to nothing).
std::optional<std::string> ReceivePasswordBlock(IByteStream& stream, const SessionKeyHandle& key,
                                                const platform::AnsiCodePage& codePage);

// One NTLM token as an encrypted block: the length of the cipher text, then the cipher text.
// False, nothing sent, when it cannot be encrypted.
bool SendNtlmToken(IByteStream& stream, const SessionKeyHandle& key,
                   std::span<const std::uint8_t> token);
// The peer's token; empty optional when the block does not decrypt (an empty block does
// not: no token is empty). Throws Error(kProtocolError) for a block longer than
// kMaxNtlmTokenBlockBytes.
std::optional<std::vector<std::uint8_t>> ReceiveNtlmToken(IByteStream& stream,
                                                          const SessionKeyHandle& key);

// A version record document as one block, and its reading into a record. Receiving throws
// Error(kProtocolError) for a block longer than kMaxVersionDocumentBytes; a document that
// does not parse leaves the record as it was and gives false.
void SendVersionRecord(IByteStream& stream, const VersionValues& values);
bool ReceiveVersionRecord(IByteStream& stream, TQRVVersion& record);

}  // namespace qrv
