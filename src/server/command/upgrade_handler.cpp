// The server-upgrade session on the server peer.
#include "server/command/upgrade_handler.h"

#include "core/base/error.h"
#include "core/wire/block_cipher.h"
#include "core/wire/text_encoding.h"
#include "core/wire/wire_units.h"

namespace qrv::server {
namespace {

constexpr std::int32_t kAccepted = 1;
constexpr std::int32_t kRefused = 0;
constexpr std::int32_t kNextFile = 1;
// A file name is short; the cipher adds at most a block of padding.
constexpr std::size_t kMaxNameBlock = 4096;
constexpr std::int32_t kStored = 1;
constexpr std::int32_t kNotStored = 0;
constexpr std::int32_t kStopped = 0;

}  // namespace

std::string UpgradeHandler::Serve(SessionContext& context) {
  ICommandBackend* backend = context.backend.Commands();
  if (backend == nullptr || context.options.upgradeFolder.empty()) {
    SendInteger(context.stream, kRefused);
    return "upgrade: not served here, refused";
  }
  SendInteger(context.stream, kAccepted);
  const std::string connectionId = ReceiveLine(context.stream);
  const SessionKeyHandle key = context.logons.Find(connectionId);
  if (!key) return "upgrade: not logged on, closed";
  const std::int32_t action = ReceiveInteger(context.stream);
  if (action < 0 || action > 3)
    return "upgrade: unknown action " + std::to_string(action) + ", closed";
  // Recorded first: a start is not answered, so this is the only trace the console leaves.
  backend->RecordUpgradeAction(action);
  switch (action) {
    case 0:
    case 1: {
      std::size_t files = 0;
      while (ReceiveInteger(context.stream) == kNextFile) {
        ByteBuffer name;
        ReceiveBlock(context.stream, name, kMaxNameBlock);
        ByteBuffer content;
        ReceiveBlock(context.stream, content, kMaxBlockLength);
        if (!DecryptBlock(key, name) || !DecryptBlock(key, content)) {
          return "upgrade: a file does not decrypt, closed";
        }
        const std::string fileName = ReadAnsiText(name.Bytes(), context.codePage);
        const std::vector<std::uint8_t> data(content.Bytes().begin(), content.Bytes().end());
        const bool stored = backend->StoreUpgradeFile(fileName, data);
        SendInteger(context.stream, stored ? kStored : kNotStored);
        if (stored) ++files;
      }
      return "upgrade " + std::to_string(action) + ": " + std::to_string(files) + " files stored";
    }
    case 2:
      return "upgrade: start";
    default:
      SendInteger(context.stream, kStopped);
      return "upgrade: stop";
  }
}

}  // namespace qrv::server
