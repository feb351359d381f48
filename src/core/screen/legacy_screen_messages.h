// The messages of a remote-screen session with a server of the legacy generation (before
// version 4100), after the session code and the connection ID; read and written by the same
// functions in the console's render thread and in the server peer. In order:
//
//   S->V  integer: the screen width, integer: the screen height
//   V->S  six integers: colour depth in bits, CPU usage, frames per second, session flags
//         (without the video-overlay bit), cache mode, 1 (render_params.h)
//   S->V  integer: non-zero = the server offers the video overlay
//   then cycles, half duplex, each opened by the console:
//   V->S  integer: 1 = the server draws the cursor into the picture, 2 = it sends cursor
//         records for the console to draw; 0 = end of session (nothing follows)
//   S->V  integer: the poll
//     1 input:  V->S  block: the packed event block; integer 0 when there are no events
//     2 pause:  V->S  integer: 1 = go on; 0 = paused, and then
//               S->V  integer: go on, after a pause of the server's choosing (any value)
//     3 update: S->V  block: the encrypted update block (the console reads any poll but
//               1 and 2 as an update)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/wire/byte_buffer.h"
#include "core/wire/byte_stream.h"
#include "core/wire/session_key.h"

namespace qrv {

// The integer that opens a cycle.
inline constexpr std::int32_t kLegacyCursorInPicture = 1;
inline constexpr std::int32_t kLegacyCursorRecords = 2;
inline constexpr std::int32_t kLegacyEndOfSession = 0;
// The server's polls.
inline constexpr std::int32_t kLegacyPollInput = 1;
inline constexpr std::int32_t kLegacyPollPause = 2;
inline constexpr std::int32_t kLegacyPollUpdate = 3;
// The console's answers: no events; paused or going on.
inline constexpr std::int32_t kLegacyNoEvents = 0;
inline constexpr std::int32_t kLegacyPaused = 0;
inline constexpr std::int32_t kLegacyGoOn = 1;
// The server's go-on after a pause answer.
inline constexpr std::int32_t kLegacyPauseOver = 0;

// The negotiation.
struct LegacyServerSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
using LegacySettings = std::array<std::int32_t, 6>;
void SendLegacyServerSize(IByteStream& stream, LegacyServerSize size);
LegacyServerSize ReceiveLegacyServerSize(IByteStream& stream);
void SendLegacySettings(IByteStream& stream, const LegacySettings& settings);
LegacySettings ReceiveLegacySettings(IByteStream& stream);
void SendLegacyOverlayOffer(IByteStream& stream, bool offered);
bool ReceiveLegacyOverlayOffer(IByteStream& stream);

// The cycle's opening: kLegacyCursorInPicture, kLegacyCursorRecords or kLegacyEndOfSession.
void SendLegacyCycle(IByteStream& stream, std::int32_t cursorRequest);
std::int32_t ReceiveLegacyCycle(IByteStream& stream);

void SendLegacyPoll(IByteStream& stream, std::int32_t poll);
std::int32_t ReceiveLegacyPoll(IByteStream& stream);

// Console: the events packed as one block, or kLegacyNoEvents when there are none. Throws
// Error(kCryptoError) when the key cannot pack them (nothing is sent then).
void SendLegacyEvents(IByteStream& stream, const SessionKeyHandle& key,
                      std::span<const std::uint8_t> events);
// Server: the packed event block, empty for kLegacyNoEvents. Throws Error(kProtocolError)
// for a block longer than kMaxEventBlock.
ByteBuffer ReceiveLegacyEvents(IByteStream& stream);

// Console: whether it is paused. Server: true when the console is paused.
void SendLegacyPauseState(IByteStream& stream, bool paused);
bool ReceiveLegacyPauseState(IByteStream& stream);
// Server: the go-on after a paused answer. Console: reads it; its value means nothing.
void SendLegacyPauseOver(IByteStream& stream);
void ReceiveLegacyPauseOver(IByteStream& stream);

// The encrypted update block.
void SendLegacyUpdate(IByteStream& stream, const ByteBuffer& block);
// Clears `block` and reads the update into it. Throws Error(kProtocolError) for a block
// longer than maxBlock.
void ReceiveLegacyUpdate(IByteStream& stream, ByteBuffer& block, std::size_t maxBlock);

}  // namespace qrv
