// The command channel's session, requests and replies, shared by the console and the server peer.
#include "core/session/command_messages.h"

#include <charconv>
#include <limits>

#include "core/wire/delimited_text.h"
#include "core/wire/packed_block.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

CommandRequest Request(CommandCode code, std::vector<std::string> arguments,
                       std::vector<std::uint8_t> payload = {}) {
  CommandRequest request;
  request.code = ToInt(code);
  request.arguments = std::move(arguments);
  request.payload = std::move(payload);
  return request;
}

CommandRequest Reply(CommandCode code, std::vector<std::string> lines,
                     std::vector<std::uint8_t> payload = {}) {
  CommandRequest reply;
  reply.code = ToInt(code);
  reply.extra = std::move(lines);  // replies keep every line, empty ones included
  reply.payload = std::move(payload);
  return reply;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
    text.remove_suffix(1);
  return text;
}

// The line at `index`; empty when the request has fewer lines (trailing empty arguments are
// not sent).
std::string Line(const CommandMessage& message, std::size_t index) {
  return index < message.items.size() ? message.items[index] : std::string();
}

// A number in a request: decimal digits with an optional "-", nothing around them. Stricter
// than the item fields of the task lists (ParseItemNumber), which allow blanks and "+".
std::optional<std::int64_t> RequestNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> RequestId(std::string_view text) {
  const auto number = RequestNumber(text);
  if (!number || *number < 0 || *number > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

}  // namespace

void SendCommandRequest(IByteStream& stream, const SessionKeyHandle& key,
                        std::span<const std::uint8_t> plain) {
  ByteBuffer block;
  PackBlock(key, plain, block);
  SendBlock(stream, block);
}

ByteBuffer ReceiveCommandRequestBlock(IByteStream& stream) {
  ByteBuffer block;
  ReceiveBlock(stream, block, kMaxCommandBlock);
  return block;
}

ByteBuffer UnpackCommandBlock(const SessionKeyHandle& key, ByteBuffer& block) {
  ByteBuffer plain;
  UnpackBlock(key, block, plain, kMaxCommandMessage);
  plain.Rewind();
  return plain;
}

void SendCommandWorking(IByteStream& stream) {
  SendInteger(stream, kCommandWorking);
}

void SendCommandReply(IByteStream& stream, const SessionKeyHandle& key,
                      std::span<const std::uint8_t> plain) {
  SendInteger(stream, kCommandDone);
  ByteBuffer packed;
  PackBlock(key, plain, packed);
  SendInteger(stream, kCommandReplyFollows);
  SendBlock(stream, packed);
}

void SendCommandNoReply(IByteStream& stream) {
  SendInteger(stream, kCommandDone);
  SendInteger(stream, kCommandNoReply);
}

std::optional<ByteBuffer> ReceiveCommandReply(IByteStream& stream, const SessionKeyHandle& key,
                                              const std::function<void()>& afterZero) {
  while (ReceiveInteger(stream) == kCommandWorking)
    afterZero();
  if (ReceiveInteger(stream) == kCommandNoReply) return std::nullopt;
  ByteBuffer block;
  ReceiveBlock(stream, block, kMaxCommandBlock);
  return UnpackCommandBlock(key, block);
}

std::string_view CommandCodeName(std::int32_t code) noexcept {
  switch (static_cast<CommandCode>(code)) {
    case CommandCode::kKeepAlive:
      return "keep-alive";
    case CommandCode::kThumbnail:
      return "thumbnail";
    case CommandCode::kRunProgram:
      return "run program";
    case CommandCode::kProcessList:
      return "process list";
    case CommandCode::kWindowList:
      return "window list";
    case CommandCode::kServiceList:
      return "service list";
    case CommandCode::kShutdown:
      return "shutdown";
    case CommandCode::kClipboard:
      return "clipboard";
    case CommandCode::kBlankScreenText:
      return "blank-screen text";
    case CommandCode::kMonitorList:
      return "monitor list";
    case CommandCode::kTextMessage:
      return "text message";
  }
  return "unknown";
}

CommandRequest WriteKeepAliveRequest() {
  return Request(CommandCode::kKeepAlive, {});
}

CommandRequest WriteThumbnailRequest(int size, bool avatar) {
  return Request(CommandCode::kThumbnail,
                 {std::to_string(size), std::string(avatar ? kThumbnailAvatar : kThumbnailScreen)});
}

std::optional<ThumbnailArguments> ParseThumbnailRequest(const CommandMessage& message) {
  const auto width = RequestNumber(Line(message, 0));
  if (!width || *width < std::numeric_limits<std::int32_t>::min() ||
      *width > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return ThumbnailArguments{static_cast<std::int32_t>(*width), Line(message, 1)};
}

CommandRequest WriteRunProgramRequest(std::string_view path, bool hidden,
                                      std::uint64_t windowHandle) {
  return Request(CommandCode::kRunProgram,
                 {std::string(Trimmed(path)), std::string(hidden ? kRunHidden : kRunShown),
                  windowHandle == 0 ? std::string() : std::to_string(windowHandle)});
}

RunProgramArguments ParseRunProgramRequest(const CommandMessage& message) {
  return {Line(message, 0), Line(message, 1), Line(message, 2)};
}

CommandRequest WriteProcessListRequest() {
  return Request(CommandCode::kProcessList, {std::string(kVerbUpdate)});
}
CommandRequest WriteWindowListRequest() {
  return Request(CommandCode::kWindowList, {std::string(kVerbUpdate)});
}
CommandRequest WriteServiceListRequest() {
  return Request(CommandCode::kServiceList, {std::string(kVerbUpdate)});
}

CommandRequest WriteKillProcessRequest(std::uint32_t processId) {
  return Request(CommandCode::kProcessList, {std::string(kVerbKill), std::to_string(processId)});
}

CommandRequest WriteCloseWindowRequest(std::uint32_t handle) {
  return Request(CommandCode::kWindowList, {std::string(kVerbClose), std::to_string(handle)});
}

CommandRequest WriteControlServiceRequest(std::string_view serviceName, bool start) {
  return Request(CommandCode::kServiceList,
                 {std::string(start ? kVerbStart : kVerbStop), std::string(serviceName)});
}

std::optional<TaskListArguments> ParseTaskListRequest(const CommandMessage& message) {
  TaskListArguments arguments;
  arguments.list = static_cast<CommandCode>(message.code);
  if (arguments.list != CommandCode::kProcessList && arguments.list != CommandCode::kWindowList &&
      arguments.list != CommandCode::kServiceList) {
    return std::nullopt;
  }
  const std::string verb = Line(message, 0);
  if (verb == kVerbUpdate) return arguments;
  const std::string target = Line(message, 1);
  switch (arguments.list) {
    case CommandCode::kProcessList:
    case CommandCode::kWindowList: {
      const bool processes = arguments.list == CommandCode::kProcessList;
      if (verb != (processes ? kVerbKill : kVerbClose)) return std::nullopt;
      const auto id = RequestId(target);
      if (!id) return std::nullopt;
      arguments.verb = processes ? TaskListVerb::kKill : TaskListVerb::kClose;
      arguments.id = *id;
      return arguments;
    }
    default:
      if ((verb != kVerbStart && verb != kVerbStop) || target.empty()) return std::nullopt;
      arguments.verb = verb == kVerbStart ? TaskListVerb::kStart : TaskListVerb::kStop;
      arguments.serviceName = target;
      return arguments;
  }
}

CommandRequest WriteShutdownRequest(ShutdownKind kind) {
  return Request(CommandCode::kShutdown, {std::to_string(static_cast<int>(kind))});
}

std::optional<ShutdownKind> ParseShutdownRequest(const CommandMessage& message) {
  const auto kind = RequestNumber(Line(message, 0));
  if (!kind || *kind < static_cast<int>(ShutdownKind::kRestart) ||
      *kind > static_cast<int>(ShutdownKind::kLock)) {
    return std::nullopt;
  }
  return static_cast<ShutdownKind>(*kind);
}

CommandRequest WriteClipboardGetRequest() {
  return Request(CommandCode::kClipboard, {std::string(kVerbGet)});
}

CommandRequest WriteClipboardSetRequest(std::string_view kind, std::vector<std::uint8_t> data) {
  return Request(CommandCode::kClipboard, {std::string(kVerbSet), std::string(kind)},
                 std::move(data));
}

std::optional<ClipboardArguments> ParseClipboardRequest(const CommandMessage& message) {
  const std::string verb = Line(message, 0);
  if (verb == kVerbGet) return ClipboardArguments{};
  if (verb != kVerbSet) return std::nullopt;
  return ClipboardArguments{true, Line(message, 1), message.payload};
}

CommandRequest WriteBlankScreenRequest(std::string_view text) {
  return Request(CommandCode::kBlankScreenText, {std::string(text)});
}

std::string ParseBlankScreenRequest(const CommandMessage& message) {
  return Line(message, 0);
}

CommandRequest WriteMonitorListRequest(std::uint64_t windowHandle) {
  return Request(CommandCode::kMonitorList, {std::to_string(windowHandle)});
}

std::string ParseMonitorListRequest(const CommandMessage& message) {
  return Line(message, 0);
}

CommandRequest WriteTextMessageRequest(const std::vector<std::string>& lines,
                                       std::string_view sender) {
  // An empty message still travels, as an empty first line before the sender.
  return Request(CommandCode::kTextMessage, {ToCommaText(lines), std::string(sender)});
}

TextMessageArguments ParseTextMessageRequest(const CommandMessage& message) {
  return {Line(message, 0), Line(message, 1)};
}

std::string MessageSender(std::string_view userName, std::string_view computerName) {
  return std::string(userName) + " (" + std::string(computerName) + ")";
}

CommandRequest WriteKeepAliveReply() {
  return Reply(CommandCode::kKeepAlive, {});
}

CommandRequest WriteThumbnailReply(bool overlayOffered, std::string_view kind,
                                   std::vector<std::uint8_t> bitmapFile) {
  return Reply(
      CommandCode::kThumbnail,
      {std::string(overlayOffered ? kOverlayOffered : kOverlayNotOffered), std::string(kind)},
      std::move(bitmapFile));
}

CommandRequest WriteTaskListReply(CommandCode list, std::vector<std::uint8_t> itemLines) {
  std::string_view name = kProcessListName;
  if (list == CommandCode::kWindowList) name = kWindowListName;
  if (list == CommandCode::kServiceList) name = kServiceListName;
  return Reply(list, {std::string(name)}, std::move(itemLines));
}

CommandRequest WriteClipboardReply(std::string_view kind, std::vector<std::uint8_t> data) {
  if (kind.empty()) return Reply(CommandCode::kClipboard, {});
  return Reply(CommandCode::kClipboard, {std::string(kind)}, std::move(data));
}

CommandRequest WriteMonitorListReply(std::string_view windowHandle,
                                     std::vector<std::uint8_t> monitorList) {
  return Reply(CommandCode::kMonitorList, {std::string(windowHandle)}, std::move(monitorList));
}

}  // namespace qrv
