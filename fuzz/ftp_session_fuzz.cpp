// A hostile server's side of the file-transfer commands that touch no local file (list,
// delete, rename): any bytes as the server's answers. The console must end each command
// with a result and at most a qrv::Error, never a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>

#include "core/base/error.h"
#include "core/filetransfer/ftp_commands.h"
#include "core/lang/text_messages.h"
#include "core/wire/main_thread.h"
#include "core/wire/memory_byte_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kKeyBytes[] = {1, 2, 3, 4, 5};
  static const qrv::SessionKeyHandle key =
      std::make_shared<qrv::SessionKey>(qrv::SessionCipher::kRc4_40, kKeyBytes);
  static const qrv::TTextMessages texts;
  static qrv::InlineMainThread mainThread;
  const qrv::FtpSessionSetup setup{texts,
                                   mainThread,
                                   {},
                                   std::chrono::milliseconds(1000),
                                   [](const qrv::TQRVStatusMessage&) {},
                                   [](const qrv::FtpQuestion&) { return qrv::ModalResult::kYes; },
                                   {}};
  if (size == 0) return 0;
  // The first byte chooses the command, the rest is the server's side.
  static constexpr qrv::FtpCommand kCommands[] = {qrv::FtpCommand::kList, qrv::FtpCommand::kDelete,
                                                  qrv::FtpCommand::kRename,
                                                  qrv::FtpCommand::kCreateFolder};
  const qrv::FtpCommand command = kCommands[data[0] % std::size(kCommands)];
  qrv::MemoryByteStream stream(std::span<const std::uint8_t>(data + 1, size - 1));
  qrv::FtpResults results;
  qrv::FtpStatusBox status;
  std::atomic<bool> canceled{false};
  qrv::FtpSession session(stream, key, setup, results, status, canceled);
  try {
    qrv::RunFtpCommand(session, command, {{"C:\\x;0;-2;;0;0", "C:\\y"}, {}, {"C:\\x\\k"}});
  } catch (const qrv::Error&) {
    // The session ended: what a broken or hostile server earns.
  }
  return 0;
}
