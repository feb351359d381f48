// The legacy screen generation's messages, shared by the console and the server peer.
#include "core/screen/legacy_screen_messages.h"

#include "core/screen/render_io_threads.h"
#include "core/wire/packed_block.h"
#include "core/wire/wire_units.h"

namespace qrv {

void SendLegacyServerSize(IByteStream& stream, LegacyServerSize size) {
  // Width then height; ReceiveLegacyServerSize reads them in the same order.
  SendInteger(stream, size.width);
  SendInteger(stream, size.height);
}

LegacyServerSize ReceiveLegacyServerSize(IByteStream& stream) {
  LegacyServerSize size;
  size.width = ReceiveInteger(stream);
  size.height = ReceiveInteger(stream);
  return size;
}

void SendLegacySettings(IByteStream& stream, const LegacySettings& settings) {
  // The six settings go out in array order, which is the order the header lists them in.
  for (const std::int32_t value : settings)
    SendInteger(stream, value);
}

LegacySettings ReceiveLegacySettings(IByteStream& stream) {
  LegacySettings settings{};
  for (std::int32_t& value : settings)
    value = ReceiveInteger(stream);
  return settings;
}

void SendLegacyOverlayOffer(IByteStream& stream, bool offered) {
  // Sends 1 for an offer; the receiver treats any non-zero value as an offer.
  SendInteger(stream, offered ? 1 : 0);
}

bool ReceiveLegacyOverlayOffer(IByteStream& stream) {
  return ReceiveInteger(stream) != 0;
}

void SendLegacyCycle(IByteStream& stream, std::int32_t cursorRequest) {
  SendInteger(stream, cursorRequest);
}

std::int32_t ReceiveLegacyCycle(IByteStream& stream) {
  return ReceiveInteger(stream);
}

void SendLegacyPoll(IByteStream& stream, std::int32_t poll) {
  SendInteger(stream, poll);
}

std::int32_t ReceiveLegacyPoll(IByteStream& stream) {
  return ReceiveInteger(stream);
}

void SendLegacyEvents(IByteStream& stream, const SessionKeyHandle& key,
                      std::span<const std::uint8_t> events) {
  if (events.empty()) {
    // A bare integer 0 goes out in place of a block; the server reads it as a block of length 0.
    SendInteger(stream, kLegacyNoEvents);
    return;
  }
  ByteBuffer block;
  // The events are packed into a local buffer before anything is written, so a packing failure
  // leaves the stream untouched.
  PackBlock(key, events, block);
  SendBlock(stream, block);
}

ByteBuffer ReceiveLegacyEvents(IByteStream& stream) {
  // A block of length 0 is the same four bytes as kLegacyNoEvents.
  ByteBuffer block;
  ReceiveBlock(stream, block, kMaxEventBlock);
  return block;
}

void SendLegacyPauseState(IByteStream& stream, bool paused) {
  SendInteger(stream, paused ? kLegacyPaused : kLegacyGoOn);
}

bool ReceiveLegacyPauseState(IByteStream& stream) {
  // Only the exact value kLegacyPaused (0) means paused; any other value means go on.
  return ReceiveInteger(stream) == kLegacyPaused;
}

void SendLegacyPauseOver(IByteStream& stream) {
  SendInteger(stream, kLegacyPauseOver);
}

void ReceiveLegacyPauseOver(IByteStream& stream) {
  // The value is discarded; reading it consumes the integer so the next cycle starts in step.
  ReceiveInteger(stream);
}

void SendLegacyUpdate(IByteStream& stream, const ByteBuffer& block) {
  SendBlock(stream, block);
}

void ReceiveLegacyUpdate(IByteStream& stream, ByteBuffer& block, std::size_t maxBlock) {
  // The buffer is reused between updates; clearing it first means it starts empty, whatever the
  // previous update left.
  block.Clear();
  ReceiveBlock(stream, block, maxBlock);
}

}  // namespace qrv
