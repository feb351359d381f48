// The callback listener's messages.
#include "core/discovery/callback_messages.h"

#include "core/base/error.h"
#include "core/session/route_prologue.h"
#include "core/wire/delimited_text.h"
#include "core/wire/text_encoding.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

// Every failed check ends reading with an Error of kind kProtocolError, which the callers pass up
// like any other wire failure.
void Expect(bool condition, const char* what) {
  if (!condition) throw Error(ErrorKind::kProtocolError, what);
}

}  // namespace

void WriteServerConnectionRequest(IByteStream& stream) {
  SendInteger(stream, kCallbackRequestMarker);
  SendInteger(stream, kCallbackKindServer);
}

void WriteServerHandshake(IByteStream& stream, std::int32_t role) {
  // The listener sends its version before reading anything, so the server must read first; a
  // listener below 4120 is refused here, before the server sends its own version and role.
  const std::int32_t listenerVersion = ReceiveInteger(stream);
  Expect(listenerVersion >= kCallbackProtocolVersion, "the callback listener is too old");
  SendInteger(stream, kCallbackProtocolVersion);
  SendInteger(stream, role);
}

void WriteAnnouncement(IByteStream& stream, const CallbackAnnouncementMessage& message) {
  SendLine(stream, message.internalId);
  // The lines are joined as comma text and sent as UTF-16LE in one length-prefixed block;
  // ReadAnnouncement splits them back the same way.
  const std::string bytes = Utf16LeBytes(ToCommaText(message.lines));
  SendBlock(stream, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

CallbackAnnouncementMessage ReadAnnouncement(IByteStream& stream) {
  CallbackAnnouncementMessage message;
  message.internalId = ReceiveLine(stream);
  ByteBuffer block;
  ReceiveBlock(stream, block, kMaxAnnouncementBytes);
  // Each UTF-16 code unit is two bytes, so an odd count such as 7 cannot be whole text.
  Expect(block.Size() % 2 == 0, "the announcement is not UTF-16 text");
  message.lines = FromCommaText(ReadUtf16Text(block.Bytes()));
  return message;
}

void WriteSessionAnnouncement(IByteStream& stream, const ByteBuffer& hopList) {
  SendInteger(stream, kCallbackAnswerMarker);
  // These two fixed 1s follow the answer marker; ReadPollAnswer requires exactly these values.
  SendInteger(stream, 1);
  SendInteger(stream, 1);
  SendBlock(stream, hopList);
}

std::optional<ByteBuffer> ReadPollAnswer(IByteStream& stream) {
  const std::int32_t answer = ReceiveInteger(stream);
  // Answer 5 means no session is waiting, so nothing is returned; any other value must be the
  // marker 1.
  if (answer == kCallbackNothingToDo) return std::nullopt;
  Expect(answer == kCallbackAnswerMarker, "unexpected answer to a callback poll");
  // If the first integer is not 1, the second is not read, but the throw ends reading either way.
  Expect(ReceiveInteger(stream) == 1 && ReceiveInteger(stream) == 1,
         "unexpected answer to a callback poll");
  ByteBuffer hopList;
  ReceiveBlock(stream, hopList, kMaxHopListBytes);
  return hopList;
}

std::optional<std::string> ReadControlDecision(IByteStream& stream) {
  std::int32_t answer = kCallbackKeepAlive;
  // Skips the zero the listener sends every second while the operator decides; the first nonzero
  // integer must be the answer marker.
  while (answer == kCallbackKeepAlive)
    answer = ReceiveInteger(stream);
  Expect(answer == kCallbackAnswerMarker, "unexpected answer to a callback announcement");
  const std::int32_t decision = ReceiveInteger(stream);
  // Answer 13 is a normal refusal, not a protocol error, so the caller gets nothing instead of an
  // exception.
  if (decision == kCallbackAlreadyConnected) return std::nullopt;
  Expect(decision == kCallbackAccepted, "unexpected answer to a callback announcement");
  return ReceiveLine(stream);
}

}  // namespace qrv
