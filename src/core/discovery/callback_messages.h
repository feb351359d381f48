// The messages of the callback listener, read and written by the same functions in the
// console's listener and in the server peer's callback mode.
//
//   request            integer 1, integer kind: 3 a server connection, 4 a local session
//                      request (the callback route prologue: line, hop list block)
//   server connection  listener: integer 4120; server: integer version, integer role
//                      (1 control, 2 data)
//   control            server: line InternalID, integer L, L bytes announcement (UTF-16LE
//                      comma text of lines); listener: integer 0 every second while it
//                      decides, then 1, 12, line decided identifier (accepted) or 1, 13
//                      (that identifier is already connected); then the server polls with
//                      integer 6 and the listener answers 5 (nothing to do) or 1, 1, 1 and
//                      the block of a waiting session's hop list
//   data               server: line InternalID; then the bytes of the session
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/wire/byte_buffer.h"
#include "core/wire/byte_stream.h"

namespace qrv {

inline constexpr std::int32_t kCallbackRequestMarker = 1;
inline constexpr std::int32_t kCallbackKindServer = 3;
inline constexpr std::int32_t kCallbackKindLocalSession = 4;
inline constexpr std::int32_t kCallbackProtocolVersion = 4120;
inline constexpr std::int32_t kCallbackRoleControl = 1;
inline constexpr std::int32_t kCallbackRoleData = 2;
inline constexpr std::int32_t kCallbackKeepAlive = 0;
inline constexpr std::int32_t kCallbackAnswerMarker = 1;
inline constexpr std::int32_t kCallbackAccepted = 12;
inline constexpr std::int32_t kCallbackAlreadyConnected = 13;
inline constexpr std::int32_t kCallbackPoll = 6;
inline constexpr std::int32_t kCallbackNothingToDo = 5;

// An announcement longer than this is refused: a server describes itself in a few lines.
inline constexpr std::size_t kMaxAnnouncementBytes = 64 * 1024;

struct CallbackAnnouncementMessage {
  std::string internalId;
  std::vector<std::string> lines;

  friend bool operator==(const CallbackAnnouncementMessage&,
                         const CallbackAnnouncementMessage&) = default;
};

// integer 1, integer 3, as a server opens every connection to the listener.
void WriteServerConnectionRequest(IByteStream& stream);

// The server's half of the version exchange and its role. Throws Error(kProtocolError) when
// the listener speaks an older protocol.
void WriteServerHandshake(IByteStream& stream, std::int32_t role);

void WriteAnnouncement(IByteStream& stream, const CallbackAnnouncementMessage& message);
// Throws Error(kProtocolError) for a length beyond kMaxAnnouncementBytes or an odd length.
CallbackAnnouncementMessage ReadAnnouncement(IByteStream& stream);

// The listener's answer to a poll that has a session to announce: 1, 1, 1, hop list block.
void WriteSessionAnnouncement(IByteStream& stream, const ByteBuffer& hopList);

// The server's reading of a poll answer: the hop list block, or nothing when the answer was 5.
// Throws Error(kProtocolError) for any other answer.
std::optional<ByteBuffer> ReadPollAnswer(IByteStream& stream);

// The server's reading of the listener's decision after the keep-alives: the identifier it
// was accepted as, or nothing when that identifier is already connected (1, 13).
std::optional<std::string> ReadControlDecision(IByteStream& stream);

}  // namespace qrv
