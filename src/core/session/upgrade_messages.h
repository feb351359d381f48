// The messages of a server-upgrade session (session code 7), read and written by the same
// functions in the console's upgrade thread and in the server peer. In order:
//
//   V->S  integer 7
//   S->V  integer: 1 = the server takes upgrades; anything else = refused (the session ends)
//   V->S  line: the connection ID
//   V->S  integer: the action, 0 install, 1 uninstall, 2 start, 3 stop
//   install and uninstall, for each file:
//     V->S  integer 1, block: the file name (ANSI text, encrypted), block: the file's bytes
//           (encrypted)
//     S->V  integer: 1 stored, 0 not (the console does not look at the value)
//   and after the last file:
//     V->S  integer 0
//   stop:
//     S->V  integer 0 = stopped
//   start: nothing more
//
// The blocks are encrypted whole with the session key, not packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/ansi_code_page.h"
#include "core/wire/byte_buffer.h"
#include "core/wire/byte_stream.h"
#include "core/wire/session_key.h"
#include "core/wire/wire_units.h"

namespace qrv {

enum class UpgradeAction : int { kInstall = 0, kUninstall = 1, kStart = 2, kStop = 3 };

// The server's answer to the session code.
inline constexpr std::int32_t kUpgradeAccepted = 1;
inline constexpr std::int32_t kUpgradeRefused = 0;
// Before each file, and the end mark after the last.
inline constexpr std::int32_t kNextUpgradeFile = 1;
inline constexpr std::int32_t kNoMoreUpgradeFiles = 0;
// The server's answer to each file.
inline constexpr std::int32_t kUpgradeFileStored = 1;
inline constexpr std::int32_t kUpgradeFileNotStored = 0;
// The server's answer to a stop.
inline constexpr std::int32_t kUpgradeStopped = 0;
// A file name is short; the cipher adds at most a block of padding.
inline constexpr std::size_t kMaxUpgradeNameBlock = 4096;
// A server file travels whole as one block, which a block may not exceed.
inline constexpr std::size_t kMaxUpgradeFile = kMaxBlockLength;

// Server: whether it takes the session. Console: true for kUpgradeAccepted.
void SendUpgradeAcceptance(IByteStream& stream, bool accepted);
bool ReceiveUpgradeAcceptance(IByteStream& stream);

// The action as a plain integer: the console sends what it was given, the server checks it
// with UpgradeActionOf.
void SendUpgradeAction(IByteStream& stream, std::int32_t action);
std::int32_t ReceiveUpgradeAction(IByteStream& stream);
// nullopt for a number that names no action.
std::optional<UpgradeAction> UpgradeActionOf(std::int32_t action) noexcept;

// Console: one file, its mark and its two blocks; `content` is encrypted in place. False,
// nothing sent, when the key cannot encrypt them.
bool SendUpgradeFile(IByteStream& stream, const SessionKeyHandle& key, std::string_view fileName,
                     ByteBuffer& content, const platform::AnsiCodePage& codePage);
// Console: the end mark after the last file.
void SendUpgradeFilesEnd(IByteStream& stream);

struct UpgradeFile {
  std::string name;  // UTF-8
  std::vector<std::uint8_t> content;
};
// Server: the next file, or nullopt after the end mark (any integer but kNextUpgradeFile).
// Throws Error(kCryptoError) when a block does not decrypt, Error(kProtocolError) for a
// block beyond its limit.
std::optional<UpgradeFile> ReceiveUpgradeFile(IByteStream& stream, const SessionKeyHandle& key,
                                              const platform::AnsiCodePage& codePage);

// Server: the answer to one file. Console: the answer as it came.
void SendUpgradeFileStored(IByteStream& stream, bool stored);
std::int32_t ReceiveUpgradeFileStored(IByteStream& stream);

// Server: the answer to a stop. Console: true when it says stopped.
void SendUpgradeStopped(IByteStream& stream);
bool ReceiveUpgradeStopped(IByteStream& stream);

}  // namespace qrv
