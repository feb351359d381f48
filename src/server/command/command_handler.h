// The server side of the command channel (session code 2): one packed request, zeros while
// the answer is made, then the packed reply or -1 (see core/session/command_messages.h).
#pragma once

#include <optional>

#include "core/session/command_message.h"
#include "server/session_context.h"

namespace qrv::server {

class CommandHandler final : public ISessionHandler {
 public:
  std::string Serve(SessionContext& context) override;
};

// The reply to one request; nullopt when the request has none (or is not understood).
// Applies what the request asks of the backend.
std::optional<CommandRequest> AnswerCommand(ICommandBackend& backend,
                                            const CommandMessage& request);

}  // namespace qrv::server
