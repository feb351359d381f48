// The sessions the server peer serves, registered with a server in one place so that the
// program and the in-process tests serve the same ones.
#pragma once

#include "server/peer_server.h"

namespace qrv::server {

// Registers a handler for every session code this server peer speaks. The logon gets a
// fresh RSA key pair, as a server makes one per start. Before PeerServer::Start.
void RegisterSessionHandlers(PeerServer& server);

}  // namespace qrv::server
