// The server side of the server-upgrade session (session code 7): accepted only when the
// server has a folder for upgrade files; receives the files of an install or uninstall and
// acknowledges each, answers a stop with 0, and takes a start without a word (see
// core/session/upgrade_messages.h).
#pragma once

#include "server/session_context.h"

namespace qrv::server {

class UpgradeHandler final : public ISessionHandler {
 public:
  std::string Serve(SessionContext& context) override;
};

}  // namespace qrv::server
