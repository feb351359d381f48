// The server peer: one listener, the route prologue, then a dispatcher by session code to
// one handler per session kind. Every connection runs on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform/ansi_code_page.h"
#include "core/platform/tcp_socket.h"
#include "core/session/route_prologue.h"
#include "core/wire/served_connections.h"
#include "server/backend/server_backend.h"
#include "server/logon_registry.h"
#include "server/server_log.h"
#include "server/server_options.h"
#include "server/session_context.h"

namespace qrv::server {

class PeerServer {
 public:
  PeerServer(ServerOptions options, std::unique_ptr<IServerBackend> backend);
  ~PeerServer();  // stops

  PeerServer(const PeerServer&) = delete;
  PeerServer& operator=(const PeerServer&) = delete;

  // Serves this session code with the handler from now on (before Start).
  void Register(std::int32_t sessionCode, std::unique_ptr<ISessionHandler> handler);

  // Listens and starts accepting; throws Error(kConnectionFailed) when it cannot listen.
  void Start();
  std::uint16_t Port() const { return listener_.Port(); }
  // Where it listens: the first address, then those of moreListens, with their ports.
  std::vector<std::pair<std::string, std::uint16_t>> ListeningOn() const;
  // The most sessions that were served at once so far.
  int PeakSessions() const noexcept { return peakSessions_.load(); }
  // Ends every session and waits for their threads.
  void Stop();

  LogonRegistry& Logons() { return logons_; }
  const platform::AnsiCodePage& CodePage() const { return codePage_; }
  void Log(const std::string& line) { log_.Line(line); }

  // Serves a session that arrived over a callback data connection: the hop list came with
  // the listener's request; a single line is this server itself, more lines are forwarded
  // as a cascade whose last hop is this server.
  void AdoptCallbackSession(std::unique_ptr<TcpStream> stream, std::vector<HopLine> hops);

 private:
  void AcceptLoop(platform::TcpListener& listener);
  // Counts a session in or out; a new peak of sessions at once is logged.
  void SessionStarted();
  void SessionEnded();
  // callbackHops: the hop list of a session relayed by callback, or null.
  void Serve(TcpStream& stream, const std::vector<HopLine>* callbackHops);
  std::string Route(SessionContext& context);
  std::string RouteCallback(SessionContext& context, const std::vector<HopLine>& hops);
  std::string Dispatch(SessionContext& context);
  // Carries out an injected fault; true when the session must end here.
  bool InjectFault(FaultPoint point, TcpStream& stream);

  ServerOptions options_;
  std::unique_ptr<IServerBackend> backend_;
  platform::AnsiCodePage codePage_;
  LogonRegistry logons_;
  ServerLog log_;
  std::map<std::int32_t, std::unique_ptr<ISessionHandler>> handlers_;
  platform::TcpListener listener_;
  std::thread acceptThread_;
  std::vector<std::unique_ptr<platform::TcpListener>> moreListeners_;
  std::vector<std::thread> moreAcceptThreads_;
  std::atomic<int> sessions_{0};
  std::atomic<int> peakSessions_{0};
  ServedConnections connections_{options_.maxConnections};
  std::atomic<bool> stopping_{false};
};

}  // namespace qrv::server
