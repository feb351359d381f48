// Command requests and replies: any bytes either read as a message or are refused. A message
// that reads, written again and read back, keeps its code, its number of lines and its
// payload, and a second round changes nothing more. The server peer's request parsers take
// any message that reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/session/command_message.h"
#include "core/session/command_messages.h"

namespace {

qrv::CommandRequest AsRequest(const qrv::CommandMessage& message) {
  qrv::CommandRequest request;
  request.code = message.code;
  request.extra = message.items;  // every line kept, empty ones included
  request.payload = message.payload;
  return request;
}

// Every parser the server peer may run on a request, whatever its code.
void ParseAsEveryRequest(const qrv::CommandMessage& message) {
  (void)qrv::ParseThumbnailRequest(message);
  (void)qrv::ParseRunProgramRequest(message);
  (void)qrv::ParseTaskListRequest(message);
  (void)qrv::ParseShutdownRequest(message);
  (void)qrv::ParseClipboardRequest(message);
  (void)qrv::ParseBlankScreenRequest(message);
  (void)qrv::ParseMonitorListRequest(message);
  (void)qrv::ParseTextMessageRequest(message);
}

bool Same(const qrv::CommandMessage& a, const qrv::CommandMessage& b) {
  return a.code == b.code && a.items == b.items && a.payload == b.payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qrv::platform::AnsiCodePage codePage;
  const auto first = qrv::DecodeCommand(std::span(data, size), codePage);
  if (!first) return 0;
  if (first->payload.size() == 1) std::abort();
  ParseAsEveryRequest(*first);
  const auto second = qrv::DecodeCommand(qrv::EncodeCommand(AsRequest(*first)), codePage);
  if (!second || second->code != first->code || second->items.size() != first->items.size() ||
      second->payload != first->payload) {
    std::abort();
  }
  const auto third = qrv::DecodeCommand(qrv::EncodeCommand(AsRequest(*second)), codePage);
  if (!third || !Same(*second, *third)) std::abort();
  return 0;
}
