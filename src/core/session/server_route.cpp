// Route planning and the opening of feature sessions.
#include "core/session/server_route.h"

#include <set>

#include "core/base/error.h"
#include "core/session/proof_texts.h"
#include "core/wire/base64_digest.h"
#include "core/wire/block_cipher.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

// Callback routes always connect to this host, where the console's own callback listener relays
// the session to the connection a server keeps to the console.
constexpr const char* kCallbackHost = "127.0.0.1";

// The Base64 of the cascade proof text encrypted with the hop's key; empty when it has none.
std::string ProofToken(const SessionKeyHandle& key) {
  ByteBuffer block;
  // A failed encryption gives an empty token, which WalkChain reads as a hop without a session
  // key.
  if (!EncryptText(key, kCascadeProofText, block)) return {};
  return EncodeBytesBase64(block);
}

// The route is taken by value and returned with the failure kind and the breaking entry's internal
// ID. The prologue is cleared so no half-built prologue survives, but the hops gathered so far
// stay for callers that show the route.
PlannedRoute Fail(PlannedRoute route, RouteFailure failure, const std::string& at) {
  route.failure = failure;
  route.failedAt = at;
  route.prologue = {};
  return route;
}

// Walks from the target along FCascadeHost, appending one line per entry, until an entry
// that does not cascade (or, when stopAtCallback, one that keeps a callback connection).
// Returns the last entry visited; sets route.failure when the chain is broken.
SessionSnapshot WalkChain(const SessionSnapshot& target, const RouteEnvironment& environment,
                          bool requireKeys, bool stopAtCallback, PlannedRoute& route,
                          bool& reachedCallback) {
  reachedCallback = false;
  // The target is seeded here, so a chain that leads back to the target counts as a loop just like
  // a cycle among the hops.
  std::set<std::string> visited{target.internalId};
  SessionSnapshot entry = target;
  for (;;) {
    // This is checked before the entry's line is appended, so the callback entry never enters this
    // walk's hop list. PlanRoute drops this walk and replans the route as a callback route.
    if (stopAtCallback && entry.useCallbackConnect) {
      reachedCallback = true;
      return entry;
    }
    // Every snapshot reached in the chain is assumed to carry settings.
    const ConnectionSettings& settings = *entry.settings;
    std::shared_ptr<TQRVConnection> next;
    if (settings.UseCascadeConnect()) {
      next = environment.lookup.FindByInternalId(settings.FCascadeHost);
      if (!next) {
        route = Fail(std::move(route), RouteFailure::kMissingHop, entry.internalId);
        return entry;
      }
      // Back to the target, or round a loop among the hops: the walk would never end.
      if (visited.count(next->FInternalID) != 0) {
        route = Fail(std::move(route), RouteFailure::kLoop, entry.internalId);
        return entry;
      }
    }
    // Every hop starts with an empty proof token and needsLogon false.
    RouteHop hop{entry.internalId, settings.Caption,
                 HopLine{entry.connectionId, settings.PeerHost, settings.FPort, ""}, false};
    // Only entries after the target carry a proof token. For example, if T cascades via A and A
    // cascades via B, which does not cascade, the hops are T (no token), A (token) and B (token),
    // and the connection later goes to B.
    if (entry.internalId != target.internalId) {
      hop.line.proofToken = ProofToken(entry.key);
      if (hop.line.proofToken.empty()) {
        if (requireKeys) {
          route = Fail(std::move(route), RouteFailure::kHopWithoutKey, entry.internalId);
          return entry;
        }
        // Without requireKeys the hop stays in the list with an empty token, so a route can still
        // be shown before its hops are logged on.
        hop.needsLogon = true;
      }
    }
    route.hops.push_back(std::move(hop));
    // The walk ends at the first entry that does not cascade. That entry is returned, and the
    // caller connects to its host.
    if (!settings.UseCascadeConnect()) return entry;
    // The next entry is read from a fresh snapshot of its own record. Its ID is recorded so that
    // revisiting it is caught as a loop.
    entry = next->TakeSessionSnapshot();
    visited.insert(entry.internalId);
  }
}

// Keeps only the wire lines of the hops, in the same order (target first), for the prologue.
std::vector<HopLine> Lines(const std::vector<RouteHop>& hops) {
  std::vector<HopLine> lines;
  for (const RouteHop& hop : hops)
    lines.push_back(hop.line);
  return lines;
}

// Walks the whole cascade without stopping at callback entries. The last entry reached is named in
// the prologue as the holder whose callback connection the local listener relays to. With no
// cascade, the holder is the target itself and the hop list is just the target's line.
PlannedRoute PlanCallbackRoute(const SessionSnapshot& target, const RouteEnvironment& environment,
                               bool requireKeys) {
  PlannedRoute route;
  bool reachedCallback = false;
  const SessionSnapshot holder =
      WalkChain(target, environment, requireKeys, false, route, reachedCallback);
  if (!route.Ok()) return route;
  route.prologue = {RouteCode::kCallback, holder.internalId, Lines(route.hops)};
  route.host = kCallbackHost;
  route.port = environment.callbackPort;
  return route;
}

}  // namespace

// The last return covers a value that matches no enumerator.
std::string_view RouteFailureText(RouteFailure failure) noexcept {
  switch (failure) {
    case RouteFailure::kNone:
      return "no failure";
    case RouteFailure::kMissingHop:
      return "a cascade host is not in the address book";
    case RouteFailure::kLoop:
      return "the cascade chain loops";
    case RouteFailure::kHopWithoutKey:
      return "a cascade hop is not logged on";
    case RouteFailure::kTooFewHops:
      return "a cascade needs at least one hop";
  }
  return "unknown failure";
}

PlannedRoute PlanRoute(const TQRVConnection& target, const RouteEnvironment& environment,
                       bool requireKeys) {
  return PlanRoute(target.TakeSessionSnapshot(), environment, requireKeys);
}

PlannedRoute PlanRoute(const SessionSnapshot& entry, const RouteEnvironment& environment,
                       bool requireKeys) {
  const ConnectionSettings& settings = *entry.settings;
  // Direct case: the connection goes straight to the target's host. The prologue has no holder and
  // no lines, and the single hop is recorded only for display.
  if (!settings.UseCascadeConnect() && !entry.useCallbackConnect) {
    PlannedRoute route;
    route.prologue = {RouteCode::kDirect, "", {}};
    route.host = settings.PeerHost;
    route.port = static_cast<std::uint16_t>(settings.FPort);  // taken as a 16-bit number
    route.hops.push_back({entry.internalId,
                          settings.Caption,
                          {entry.connectionId, settings.PeerHost, settings.FPort, ""},
                          false});
    return route;
  }
  // A target that itself keeps a callback connection skips the cascade walk entirely.
  if (entry.useCallbackConnect) return PlanCallbackRoute(entry, environment, requireKeys);

  PlannedRoute route;
  bool reachedCallback = false;
  const SessionSnapshot last =
      WalkChain(entry, environment, requireKeys, true, route, reachedCallback);
  // A callback connection anywhere along the chain turns the whole route into a callback route,
  // planned again from the target with a fresh route.
  if (reachedCallback) return PlanCallbackRoute(entry, environment, requireKeys);
  if (!route.Ok()) return route;
  // A cascade route needs the target plus at least one server to connect to.
  if (route.hops.size() < 2)
    return Fail(std::move(route), RouteFailure::kTooFewHops, entry.internalId);
  route.prologue = {RouteCode::kCascade, "", Lines(route.hops)};
  // The TCP connection goes to the last entry of the chain, whose line is last in the hop list.
  route.host = last.settings->PeerHost;
  route.port = static_cast<std::uint16_t>(last.settings->FPort);
  return route;
}

bool OpenServerSession(const TQRVConnection& target, TcpStream& client,
                       const RouteEnvironment& environment) {
  return OpenServerSession(target.TakeSessionSnapshot(), client, environment);
}

bool OpenServerSession(const SessionSnapshot& target, TcpStream& client,
                       const RouteEnvironment& environment) {
  // Keys are always required here, so every intermediate hop in the prologue carries a proof
  // token.
  const PlannedRoute route = PlanRoute(target, environment, true);
  // When planning fails, this returns before the stream is configured or connected.
  if (!route.Ok()) return false;
  client.SetConnectTimeout(kDefaultConnectTimeout);
  client.SetReadTimeout(kDefaultReadTimeout);
  // Timeouts are set before Connect so that they govern the connect itself.
  client.Connect(route.host, route.port, *environment.resolver);
  // The prologue goes out right after the connection. The caller sends the session code next.
  WriteRoutePrologue(client, route.prologue, environment.codePage);
  return true;
}

FeatureSession StartFeatureSession(const TQRVConnection& target, TcpStream& client,
                                   const RouteEnvironment& environment, SessionCode code) {
  // A single snapshot supplies the route, the key, the ID and the settings, so they all describe
  // the same state of the record.
  const SessionSnapshot snapshot = target.TakeSessionSnapshot();
  FeatureSession session{snapshot.key, snapshot.connectionId, snapshot.settings};
  if (!OpenServerSession(snapshot, client, environment)) {
    throw Error(ErrorKind::kConnectionFailed, std::string(kMakeConnectionError));
  }
  // The session code follows the route prologue on the wire.
  SendInteger(client, static_cast<std::int32_t>(code));
  // For an upgrade session, the ID line is sent only after the server accepts the session (see
  // TUpgradeThread::Converse).
  if (code != SessionCode::kLogon && code != SessionCode::kServerUpgrade) {
    SendLine(client, session.connectionId);
  }
  return session;
}

}  // namespace qrv
