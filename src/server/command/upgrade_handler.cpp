// The server-upgrade session on the server peer.
#include "server/command/upgrade_handler.h"

#include "core/base/error.h"
#include "core/session/upgrade_messages.h"
#include "core/wire/wire_units.h"

namespace qrv::server {

std::string UpgradeHandler::Serve(SessionContext& context) {
  ICommandBackend* backend = context.backend.Commands();
  if (backend == nullptr || context.options.upgradeFolder.empty()) {
    SendUpgradeAcceptance(context.stream, false);
    return "upgrade: not served here, refused";
  }
  SendUpgradeAcceptance(context.stream, true);
  const std::string connectionId = ReceiveLine(context.stream);
  const SessionKeyHandle key = context.logons.Find(connectionId);
  if (!key) return "upgrade: not logged on, closed";
  const std::int32_t number = ReceiveUpgradeAction(context.stream);
  const std::optional<UpgradeAction> action = UpgradeActionOf(number);
  if (!action) return "upgrade: unknown action " + std::to_string(number) + ", closed";
  // Recorded first: a start is not answered, so this is the only trace the console leaves.
  backend->RecordUpgradeAction(number);
  switch (*action) {
    case UpgradeAction::kInstall:
    case UpgradeAction::kUninstall: {
      std::size_t files = 0;
      for (;;) {
        std::optional<UpgradeFile> file;
        try {
          file = ReceiveUpgradeFile(context.stream, key, context.codePage);
        } catch (const Error& error) {
          if (error.Kind() != ErrorKind::kCryptoError) throw;
          return "upgrade: a file does not decrypt, closed";
        }
        if (!file) break;
        const bool stored = backend->StoreUpgradeFile(file->name, file->content);
        SendUpgradeFileStored(context.stream, stored);
        if (stored) ++files;
      }
      return "upgrade " + std::to_string(number) + ": " + std::to_string(files) + " files stored";
    }
    case UpgradeAction::kStart:
      return "upgrade: start";
    case UpgradeAction::kStop:
      break;
  }
  SendUpgradeStopped(context.stream);
  return "upgrade: stop";
}

}  // namespace qrv::server
