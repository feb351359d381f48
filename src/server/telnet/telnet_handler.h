// The server peer's console session (session code 9): the connection ID, then rounds of
// account changes, output and command lines (core/tools/telnet_messages.h) with the command
// interpreter of the --shell option.
#pragma once

#include "server/session_context.h"

namespace qrv::server {

class TelnetHandler final : public ISessionHandler {
 public:
  std::string Serve(SessionContext& context) override;
};

}  // namespace qrv::server
