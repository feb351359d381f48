// What a session handler gets: the connection, who is on the other end, and the server's
// shared state.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform/ansi_code_page.h"
#include "core/wire/tcp_stream.h"
#include "server/backend/server_backend.h"
#include "server/logon_registry.h"
#include "server/server_log.h"
#include "server/server_options.h"

namespace qrv::server {

struct SessionContext {
  TcpStream& stream;
  std::string peerAddress;
  const ServerOptions& options;
  LogonRegistry& logons;
  IServerBackend& backend;
  ServerLog& log;
  const platform::AnsiCodePage& codePage;
};

// One kind of session (one session code). Serve runs on the session's own thread after the
// route prologue and the session code were read; it reads the rest itself, the connection
// ID line included, and returns a short outcome for the log. It may throw qrv::Error.
class ISessionHandler {
 public:
  virtual ~ISessionHandler() = default;
  virtual std::string Serve(SessionContext& context) = 0;
};

}  // namespace qrv::server
