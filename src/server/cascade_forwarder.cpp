// Cascade forwarding.
#include "cascade_forwarder.h"

#include <array>
#include <thread>

#include "base/error.h"
#include "session/proof_texts.h"
#include "wire/base64_digest.h"
#include "wire/block_cipher.h"

namespace qrv::server {
namespace {

// Copies until the source ends, then shuts both connections down so the other direction's
// blocked read returns too.
void Pump(TcpStream& from, TcpStream& to) {
  std::array<std::uint8_t, 64 * 1024> buffer;
  try {
    for (;;) {
      const std::size_t got = from.ReadSome(buffer);
      to.WriteAll(std::span(buffer).first(got));
    }
  } catch (const Error&) {
    // Either side closed or failed: the session is over.
  }
  from.Stop();
  to.Stop();
}

}  // namespace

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

  // Relayed sessions may stay quiet for long (a screen session with nothing changing).
  context.stream.SetReadTimeout(kNoTimeout);
  upstream.SetReadTimeout(kNoTimeout);
  std::thread back([&] { Pump(upstream, context.stream); });
  Pump(context.stream, upstream);
  back.join();
  return "forwarded to " + next.host + ":" + std::to_string(next.port);
}

}  // namespace qrv::server
