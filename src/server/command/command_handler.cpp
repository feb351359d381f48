// The command channel's session on the server peer.
#include "server/command/command_handler.h"

#include "core/base/error.h"
#include "core/session/command_codes.h"
#include "core/wire/packed_block.h"
#include "core/wire/wire_units.h"

namespace qrv::server {
namespace {

// A request is a few lines and at most a clipboard's contents.
constexpr std::size_t kMaxRequestBlock = kMaxCommandMessage + 64 * 1024;
// Says "working" before the answer is made, as the console waits for a non-zero integer
// and reads each zero within its read timeout.
constexpr std::int32_t kWorking = 0;
constexpr std::int32_t kDone = 1;
constexpr std::int32_t kReplyFollows = 1;
constexpr std::int32_t kNoReply = -1;

}  // namespace

std::string CommandHandler::Serve(SessionContext& context) {
  const std::string connectionId = ReceiveLine(context.stream);
  const SessionKeyHandle key = context.logons.Find(connectionId);
  if (!key) return "command: not logged on, closed";
  ICommandBackend* backend = context.backend.Commands();
  if (backend == nullptr) return "command: no commands are served, closed";

  ByteBuffer block;
  ReceiveBlock(context.stream, block, kMaxRequestBlock);
  ByteBuffer plain;
  try {
    UnpackBlock(key, block, plain, kMaxCommandMessage);
  } catch (const Error& error) {
    return std::string("command: the request does not unpack (") + error.what() + "), closed";
  }
  const auto request = DecodeCommand(plain.Bytes(), context.codePage);
  if (!request) return "command: the request does not decode, closed";
  const std::string name =
      std::to_string(request->code) + " (" + std::string(CommandCodeName(request->code)) + ")";

  SendInteger(context.stream, kWorking);
  const std::optional<CommandRequest> reply = AnswerCommand(*backend, *request);
  SendInteger(context.stream, kDone);
  if (!reply) {
    SendInteger(context.stream, kNoReply);
    return "command " + name + ": done, no reply";
  }
  ByteBuffer packed;
  PackBlock(key, EncodeCommand(*reply), packed);
  SendInteger(context.stream, kReplyFollows);
  SendBlock(context.stream, packed);
  return "command " + name + ": replied";
}

}  // namespace qrv::server
