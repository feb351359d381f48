// The route prologue that opens every session, read and written by the same functions in
// the console (and its callback relay) and in the server peer.
//
//   direct    integer 1, integer 2
//   cascade   integer 1, integer 1, block: the hop list
//   callback  integer 1, integer 4, line: internal ID of the entry holding the callback
//             connection, block: the hop list
//
// The hop list is an ANSI string list, one line per entry, target first and the entry
// nearest to the console last; each line is the comma text of the entry's connection ID,
// host, port and proof token (empty for the target).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/platform/ansi_code_page.h"
#include "core/session/session_codes.h"
#include "core/wire/byte_buffer.h"
#include "core/wire/byte_stream.h"

namespace qrv {

struct HopLine {
  std::string connectionId;
  std::string host;
  std::int32_t port = 0;
  std::string proofToken;  // empty for the target entry

  friend bool operator==(const HopLine&, const HopLine&) = default;
};

struct RoutePrologue {
  RouteCode route = RouteCode::kDirect;
  std::string callbackInternalId;  // callback route only
  std::vector<HopLine> hops;       // cascade and callback routes

  friend bool operator==(const RoutePrologue&, const RoutePrologue&) = default;
};

// A hop list block longer than this is refused: a chain of a few hundred entries fits.
inline constexpr std::size_t kMaxHopListBytes = 64 * 1024;

ByteBuffer EncodeHopList(const std::vector<HopLine>& hops, const platform::AnsiCodePage& codePage);

// Throws Error(kProtocolError) for a line that is not four comma-text items or whose port is
// not a number from 0 to 65535.
std::vector<HopLine> DecodeHopList(std::span<const std::uint8_t> bytes,
                                   const platform::AnsiCodePage& codePage);

void WriteRoutePrologue(IByteStream& stream, const RoutePrologue& prologue,
                        const platform::AnsiCodePage& codePage);

// Reads a prologue as a server (or the callback relay) receives it. Throws
// Error(kProtocolError) for a wrong marker, an unknown route code or a bad hop list.
RoutePrologue ReadRoutePrologue(IByteStream& stream, const platform::AnsiCodePage& codePage);

}  // namespace qrv
