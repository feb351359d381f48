// Cascade forwarding.
#include "server/cascade_forwarder.h"

#include "core/base/error.h"
#include "core/session/proof_texts.h"
#include "core/wire/base64_digest.h"
#include "core/wire/block_cipher.h"
#include "core/wire/stream_relay.h"

namespace qrv::server {

// The last hop line belongs to this server. Its Base64 token, decrypted with the key of the logon
// under its connection ID, must equal kCascadeProofText. An empty result means accepted.
std::string CheckHopProof(const HopLine& ownLine, const LogonRegistry& logons) {
  const SessionKeyHandle key = logons.Find(ownLine.connectionId);
  if (!key) return "no logon for the hop's connection ID";
  ByteBuffer token;
  if (!DecodeBytesBase64(ownLine.proofToken, token)) return "the proof token is not Base64";
  std::string proof;
  if (!DecryptText(key, token, proof) || proof != kCascadeProofText) {
    return "the proof token does not match the logon's key";
  }
  return {};
}

// The own line (last) is dropped and the rest are sent to the next hop (second-last). With two
// lines, one remains and the route becomes direct with no hop list; with three, two are sent as a
// cascade. Bytes are then relayed between the session stream and upstream.
std::string ForwardCascade(SessionContext& context, const std::vector<HopLine>& hops) {
  if (hops.size() < 2) return "refused: a cascade needs at least two hop lines";
  const std::string refusal = CheckHopProof(hops.back(), context.logons);
  if (!refusal.empty()) return "refused: " + refusal;

  const HopLine& next = hops[hops.size() - 2];
  TcpStream upstream;
  upstream.Connect(next.host, static_cast<std::uint16_t>(next.port));
  RoutePrologue prologue;
  prologue.hops.assign(hops.begin(), hops.end() - 1);
  prologue.route = prologue.hops.size() == 1 ? RouteCode::kDirect : RouteCode::kCascade;
  if (prologue.route == RouteCode::kDirect) prologue.hops.clear();
  WriteRoutePrologue(upstream, prologue, context.codePage);

  RelayStreams(context.stream, upstream);
  return "forwarded to " + next.host + ":" + std::to_string(next.port);
}

}  // namespace qrv::server
