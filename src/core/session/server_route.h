// Choosing how a session reaches an entry's server, and opening it: directly, through a
// cascade of other entries' servers, or through the callback connection that a server
// keeps to this console (relayed by the local callback listener).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/addressbook/connection_lookup.h"
#include "core/platform/ansi_code_page.h"
#include "core/platform/tcp_socket.h"
#include "core/session/route_prologue.h"
#include "core/session/session_codes.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

// The internal error text of a session that cannot be opened; each feature's thread turns it
// into that feature's connection error.
inline constexpr std::string_view kMakeConnectionError = "MakeConnection";

// What routing needs besides the records: passed in, never read deep inside a session.
struct RouteEnvironment {
  const IConnectionLookup& lookup;
  const platform::AnsiCodePage& codePage;
  std::uint16_t callbackPort = 5651;  // option 52, read by the caller
  const platform::IHostResolver* resolver = &platform::SystemResolver();
};

enum class RouteFailure {
  kNone,
  kMissingHop,     // an entry's FCascadeHost names no entry of the address book
  kLoop,           // the chain comes back to an entry it already visited
  kHopWithoutKey,  // an intermediate hop is not logged on, so it cannot prove the key
  kTooFewHops,     // a cascade needs at least the target and one hop
};

std::string_view RouteFailureText(RouteFailure failure) noexcept;

// One line of the hop list with where it came from, for callers that show a route.
struct RouteHop {
  std::string internalId;
  std::string caption;
  HopLine line;
  bool needsLogon = false;  // an intermediate hop without a session key
};

struct PlannedRoute {
  RouteFailure failure = RouteFailure::kNone;
  std::string failedAt;  // internal ID of the entry where the route broke
  RoutePrologue prologue;
  std::string host;  // where the TCP connection goes
  std::uint16_t port = 0;
  std::vector<RouteHop> hops;  // in hop-list order: target first, nearest entry last

  bool Ok() const noexcept { return failure == RouteFailure::kNone; }
};

// Works the route out from the records alone: the target as the snapshot shows it, each
// hop from a snapshot of its own record. With requireKeys an intermediate hop without a
// session key fails the route; without it (to show a route in a fresh process) the hop's
// token stays empty and the hop is marked needsLogon.
PlannedRoute PlanRoute(const SessionSnapshot& target, const RouteEnvironment& environment,
                       bool requireKeys = true);
// The same from a snapshot taken now.
PlannedRoute PlanRoute(const TQRVConnection& target, const RouteEnvironment& environment,
                       bool requireKeys = true);

// Chooses the route, connects the client (connect timeout 10 s, read timeout 15 s, Nagle
// off) and writes the prologue. False when the route cannot be built (nothing is connected
// then). Throws Error when the connection cannot be made or a write fails.
bool OpenServerSession(const SessionSnapshot& target, TcpStream& client,
                       const RouteEnvironment& environment);
// The same from a snapshot taken now.
bool OpenServerSession(const TQRVConnection& target, TcpStream& client,
                       const RouteEnvironment& environment);

// What a feature session keeps from its start: the key to encrypt with, the identity it
// named and the entry's settings it was opened with (all from one snapshot).
struct FeatureSession {
  SessionKeyHandle key;
  std::string connectionId;
  std::shared_ptr<const ConnectionSettings> settings;
};

// The opening every feature session shares: takes one snapshot of the record
// (TakeSessionSnapshot: key, FConnectionID, settings), opens the route from it, sends the session
// code and, except for the logon and upgrade sessions (which continue differently), the
// FConnectionID line. Throws Error(kConnectionFailed, "MakeConnection") when the route cannot be
// built.
FeatureSession StartFeatureSession(const TQRVConnection& target, TcpStream& client,
                                   const RouteEnvironment& environment, SessionCode code);

}  // namespace qrv
