// The route prologue codec.
#include "core/session/route_prologue.h"

#include <charconv>
#include <string>

#include "core/base/error.h"
#include "core/wire/delimited_text.h"
#include "core/wire/text_encoding.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

// The whole text must be a decimal number from 0 to 65535. "8080" gives 8080; "80x", an empty text
// and "-1" all throw kProtocolError.
std::int32_t ParsePort(const std::string& text) {
  std::int32_t port = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
    throw Error(ErrorKind::kProtocolError, "a hop line carries the port '" + text + "'");
  }
  return port;
}

}  // namespace

ByteBuffer EncodeHopList(const std::vector<HopLine>& hops, const platform::AnsiCodePage& codePage) {
  std::vector<std::string> lines;
  lines.reserve(hops.size());
  for (const HopLine& hop : hops) {
    // Each hop becomes one four-item comma-text line, in the item order DecodeHopList expects; the
    // vector's order is the order on the wire.
    lines.push_back(
        ToCommaText({hop.connectionId, hop.host, std::to_string(hop.port), hop.proofToken}));
  }
  ByteBuffer block;
  WriteAnsiStringList(block, lines, codePage);
  block.Rewind();
  return block;
}

std::vector<HopLine> DecodeHopList(std::span<const std::uint8_t> bytes,
                                   const platform::AnsiCodePage& codePage) {
  std::vector<HopLine> hops;
  for (const std::string& line : ReadAnsiStringList(bytes, codePage)) {
    std::vector<std::string> items = FromCommaText(line);
    // The target's empty token is written as nothing after the last comma.
    if (items.size() != 4) {
      throw Error(ErrorKind::kProtocolError, "a hop line does not hold four items: " + line);
    }
    // Items are connection ID, host, port and proof token. A bad port in any line throws from
    // ParsePort and refuses the whole list.
    hops.push_back(
        {std::move(items[0]), std::move(items[1]), ParsePort(items[2]), std::move(items[3])});
  }
  return hops;
}

void WriteRoutePrologue(IByteStream& stream, const RoutePrologue& prologue,
                        const platform::AnsiCodePage& codePage) {
  // Every prologue starts with the marker and the route code, so a direct route is exactly these
  // two integers.
  SendInteger(stream, kPrologueMarker);
  SendInteger(stream, static_cast<std::int32_t>(prologue.route));
  if (prologue.route == RouteCode::kDirect) return;
  // The callback ID line goes before the hop block, the order in which ReadRoutePrologue reads
  // them.
  if (prologue.route == RouteCode::kCallback) SendLine(stream, prologue.callbackInternalId);
  SendBlock(stream, EncodeHopList(prologue.hops, codePage));
}

RoutePrologue ReadRoutePrologue(IByteStream& stream, const platform::AnsiCodePage& codePage) {
  const std::int32_t marker = ReceiveInteger(stream);
  // A wrong marker stops the read before the route code is taken.
  if (marker != kPrologueMarker) {
    throw Error(ErrorKind::kProtocolError,
                "a session opened with " + std::to_string(marker) + " instead of 1");
  }
  RoutePrologue prologue;
  const std::int32_t route = ReceiveInteger(stream);
  switch (route) {
    case static_cast<std::int32_t>(RouteCode::kDirect):
      // No block follows a direct route, so hops stays empty.
      prologue.route = RouteCode::kDirect;
      return prologue;
    case static_cast<std::int32_t>(RouteCode::kCascade):
      prologue.route = RouteCode::kCascade;
      break;
    case static_cast<std::int32_t>(RouteCode::kCallback):
      prologue.route = RouteCode::kCallback;
      prologue.callbackInternalId = ReceiveLine(stream);
      break;
    default:
      throw Error(ErrorKind::kProtocolError, "unknown route code " + std::to_string(route));
  }
  ByteBuffer block;
  // The block read is capped at kMaxHopListBytes before any line is decoded.
  ReceiveBlock(stream, block, kMaxHopListBytes);
  prologue.hops = DecodeHopList(block.Bytes(), codePage);
  return prologue;
}

}  // namespace qrv
