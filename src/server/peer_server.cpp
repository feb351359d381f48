// The server peer's listener, router and dispatcher.
#include "server/peer_server.h"

#include <array>

#include "core/base/error.h"
#include "core/session/route_prologue.h"
#include "core/session/session_codes.h"
#include "core/wire/wire_units.h"
#include "server/cascade_forwarder.h"

namespace qrv::server {

PeerServer::PeerServer(ServerOptions options, std::unique_ptr<IServerBackend> backend)
    : options_(std::move(options)), backend_(std::move(backend)) {}

PeerServer::~PeerServer() {
  Stop();
}

void PeerServer::Register(std::int32_t sessionCode, std::unique_ptr<ISessionHandler> handler) {
  handlers_[sessionCode] = std::move(handler);
}

void PeerServer::Start() {
  listener_.Listen(options_.listenAddress, options_.listenPort);
  for (const ListenPoint& point : options_.moreListens) {
    auto listener = std::make_unique<platform::TcpListener>();
    // A port of 0 on an extra listen point means the same port as the main listener, which is
    // already listening here.
    listener->Listen(point.address, point.port == 0 ? listener_.Port() : point.port);
    moreListeners_.push_back(std::move(listener));
  }
  // Threads start only after every listener is listening, so a failing Listen throws before any
  // accept thread exists.
  acceptThread_ = std::thread([this] { AcceptLoop(listener_); });
  // Each thread captures the listener object, not the unique_ptr slot, so growth of moreListeners_
  // cannot move what the thread uses.
  for (const auto& listener : moreListeners_)
    moreAcceptThreads_.emplace_back([this, &listener = *listener] { AcceptLoop(listener); });
}

std::vector<std::pair<std::string, std::uint16_t>> PeerServer::ListeningOn() const {
  std::vector<std::pair<std::string, std::uint16_t>> points{{options_.listenAddress, Port()}};
  // moreListeners_[i] was made from moreListens[i] in Start, in order; before Start only the first
  // pair is returned.
  for (std::size_t i = 0; i < moreListeners_.size(); ++i)
    points.emplace_back(options_.moreListens[i].address, moreListeners_[i]->Port());
  return points;
}

void PeerServer::SessionStarted() {
  const int now = ++sessions_;
  int peak = peakSessions_.load();
  // On failure compare_exchange_weak reloads peak, so the loop ends when another thread has
  // already recorded a peak at least as high. Only the thread that raises the peak logs it: with
  // peak 3 and two sessions reaching 4 and 5, each logs its own value only if it raised the peak.
  while (now > peak) {
    if (peakSessions_.compare_exchange_weak(peak, now)) {
      log_.Line("peak of sessions at once: " + std::to_string(now));
      break;
    }
  }
}

void PeerServer::SessionEnded() {
  --sessions_;
}

void PeerServer::Stop() {
  // exchange makes Stop run once; the destructor calls it again after an explicit Stop with no
  // effect.
  if (stopping_.exchange(true)) return;
  // Aborting first wakes accept loops blocked on their listeners, so the joins below can finish.
  listener_.Abort();
  for (const auto& listener : moreListeners_)
    listener->Abort();
  if (acceptThread_.joinable()) acceptThread_.join();
  for (std::thread& thread : moreAcceptThreads_)
    if (thread.joinable()) thread.join();
  // Connections are stopped only after the accept threads are joined, so no new connection is
  // started afterwards; the listeners are closed last.
  connections_.StopAll();
  listener_.Close();
  for (const auto& listener : moreListeners_)
    listener->Close();
}

void PeerServer::AcceptLoop(platform::TcpListener& listener) {
  ServeAccepted(
      listener, connections_, stopping_, [this](TcpStream& stream) { Serve(stream, nullptr); },
      [this](const std::string& line) { log_.Line(line); });
}

void PeerServer::Serve(TcpStream& stream, const std::vector<HopLine>* callbackHops) {
  // A context is built per connection; options, logons, backend, log and code page are shared by
  // every connection thread.
  SessionContext context{stream,   stream.PeerAddress(), options_, logons_, *backend_, log_,
                         codePage_};
  std::string outcome;
  SessionStarted();
  // Error and std::exception are both caught here, so for these SessionEnded still runs and the
  // outcome is logged with the peer's address.
  try {
    if (InjectFault(FaultPoint::kAccept, stream)) {
      outcome = "fault injected after accept";
    } else if (callbackHops != nullptr) {
      outcome = RouteCallback(context, *callbackHops);
    } else {
      outcome = Route(context);
    }
  } catch (const Error& error) {
    outcome = std::string(ErrorKindName(error.Kind())) + ": " + error.what();
  } catch (const std::exception& error) {
    // Anything else (a failed allocation for a block a console announced, …) ends this
    // connection only; the server goes on serving the others.
    outcome = std::string("failed: ") + error.what();
  }
  SessionEnded();
  log_.Line(context.peerAddress + " " + outcome);
}

std::string PeerServer::Route(SessionContext& context) {
  // The prologue is read before the fault point, so a fault at kPrologue acts after the console
  // has sent its route.
  const RoutePrologue prologue = ReadRoutePrologue(context.stream, codePage_);
  if (InjectFault(FaultPoint::kPrologue, context.stream)) return "fault injected after prologue";
  switch (prologue.route) {
    case RouteCode::kDirect:
      return Dispatch(context);
    case RouteCode::kCascade:
      return "cascade: " + ForwardCascade(context, prologue.hops);
    case RouteCode::kCallback:
      // kCallback leaves the switch and is refused below, and so is any route value not listed in
      // the switch.
      break;
  }
  // Route 4 is spoken to the console's callback listener, never to a server.
  return "refused: route code 4 is not served here";
}

void PeerServer::AdoptCallbackSession(std::unique_ptr<TcpStream> stream,
                                      std::vector<HopLine> hops) {
  const std::string peer = stream->PeerAddress();
  // The hops are moved into the lambda, which lives with the session, so the pointer Serve
  // receives stays valid for the whole session. At the connection limit the stream is not served
  // and only a log line records it.
  if (connections_.Start(std::move(stream), [this, hops = std::move(hops)](TcpStream& session) {
        Serve(session, &hops);
      }) == ServedConnections::Started::kAtLimit)
    log_.Line(peer + " refused: too many connections at once");
}

std::string PeerServer::RouteCallback(SessionContext& context, const std::vector<HopLine>& hops) {
  // Zero or one hop means this server itself is the destination.
  if (hops.size() <= 1) return "callback: " + Dispatch(context);
  return "callback, cascade: " + ForwardCascade(context, hops);
}

std::string PeerServer::Dispatch(SessionContext& context) {
  const std::int32_t code = ReceiveInteger(context.stream);
  const std::string name =
      "code " + std::to_string(code) + " (" + std::string(SessionCodeName(code)) + ")";
  if (InjectFault(FaultPoint::kSessionCode, context.stream)) {
    return name + ": fault injected after the session code";
  }
  const auto handler = handlers_.find(code);
  // A code with no registered handler gets no answer; the session just returns.
  if (handler == handlers_.end()) return name + ": not served, closed";
  return name + ": " + handler->second->Serve(context);
}

// Every configured fault returns true, kCut included: kCut does nothing further, and the caller
// then ends the session.
bool PeerServer::InjectFault(FaultPoint point, TcpStream& stream) {
  const std::optional<Fault> fault = options_.faults.At(point);
  if (!fault) return false;
  switch (fault->action) {
    case FaultAction::kCut:
      break;
    case FaultAction::kStall: {
      // Waits for the stall time or until the console gives up and closes.
      stream.SetReadTimeout(fault->stall);
      // Whatever the console sends is read and discarded until the timeout or the console's close
      // raises an Error, which ends the loop.
      std::array<std::uint8_t, 1024> sink;
      try {
        for (;;)
          stream.ReadSome(sink);
      } catch (const Error&) {
      }
      break;
    }
    case FaultAction::kGarbage: {
      static constexpr std::array<std::uint8_t, 12> kGarbage = {0x7F, 0xFF, 0xFF, 0xFF, 0xDE, 0xAD,
                                                                0xBE, 0xEF, 0x0D, 0x0A, 0x00, 0x01};
      stream.WriteAll(kGarbage);
      break;
    }
  }
  return true;
}

}  // namespace qrv::server
