// The command channel's session on the server peer.
#include "server/command/command_handler.h"

#include "core/base/error.h"
#include "core/session/command_messages.h"
#include "core/wire/wire_units.h"

namespace qrv::server {

std::string CommandHandler::Serve(SessionContext& context) {
  const std::string connectionId = ReceiveLine(context.stream);
  const SessionKeyHandle key = context.logons.Find(connectionId);
  if (!key) return "command: not logged on, closed";
  ICommandBackend* backend = context.backend.Commands();
  if (backend == nullptr) return "command: no commands are served, closed";

  ByteBuffer block = ReceiveCommandRequestBlock(context.stream);
  ByteBuffer plain;
  try {
    plain = UnpackCommandBlock(key, block);
  } catch (const Error& error) {
    return std::string("command: the request does not unpack (") + error.what() + "), closed";
  }
  const auto request = DecodeCommand(plain.Bytes(), context.codePage);
  if (!request) return "command: the request does not decode, closed";
  const std::string name =
      std::to_string(request->code) + " (" + std::string(CommandCodeName(request->code)) + ")";

  SendCommandWorking(context.stream);
  const std::optional<CommandRequest> reply = AnswerCommand(*backend, *request);
  if (!reply) {
    SendCommandNoReply(context.stream);
    return "command " + name + ": done, no reply";
  }
  SendCommandReply(context.stream, key, EncodeCommand(*reply));
  return "command " + name + ": replied";
}

}  // namespace qrv::server
