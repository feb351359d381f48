// Relaying a session between two connections: cascades and callback routes hand a session's
// bytes on unchanged, both ways, as soon as they arrive.
#pragma once

#include "core/wire/tcp_stream.h"

namespace qrv {

// Moves bytes both ways until either side closes or fails, then shuts both connections down
// so that the other direction's blocked read returns too. Read timeouts are switched off:
// relayed sessions may stay quiet for long (a screen session with nothing changing).
void RelayStreams(TcpStream& first, TcpStream& second);

}  // namespace qrv
