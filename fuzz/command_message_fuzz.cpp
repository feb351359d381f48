// Command requests and replies: any bytes either read as a message or are refused. A message
// that reads, written again and read back, keeps its code, its number of lines and its
// payload, and a second round changes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/session/command_message.h"

namespace {

qrv::CommandRequest AsRequest(const qrv::CommandMessage& message) {
  qrv::CommandRequest request;
  request.code = message.code;
  request.extra = message.items;  // every line kept, empty ones included
  request.payload = message.payload;
  return request;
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
  const auto second = qrv::DecodeCommand(qrv::EncodeCommand(AsRequest(*first)), codePage);
  if (!second || second->code != first->code || second->items.size() != first->items.size() ||
      second->payload != first->payload) {
    std::abort();
  }
  const auto third = qrv::DecodeCommand(qrv::EncodeCommand(AsRequest(*second)), codePage);
  if (!third || !Same(*second, *third)) std::abort();
  return 0;
}
