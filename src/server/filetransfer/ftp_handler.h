// The server peer's file-transfer session (session code 5): the connection ID, the command,
// then the command's own exchange over the --root folder.
#pragma once

#include "server/session_context.h"

namespace qrv::server {

class FileTransferHandler final : public ISessionHandler {
 public:
  std::string Serve(SessionContext& context) override;
};

}  // namespace qrv::server
