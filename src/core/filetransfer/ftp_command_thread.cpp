// The file-transfer worker: open the session, carry out one command, close.
#include "core/filetransfer/ftp_command_thread.h"

#include "core/base/error.h"
#include "core/base/log.h"

namespace qrv {

TFTPCommandThread::TFTPCommandThread(std::shared_ptr<TQRVConnection> connection, FtpCommand command,
                                     FtpParams params, FtpThreadEnvironment environment)
    : connection_(std::move(connection)),
      command_(command),
      params_(std::move(params)),
      environment_(std::move(environment)) {
  environment_.session.alive = alive_;
}

TFTPCommandThread::~TFTPCommandThread() {
  *alive_ = false;  // on the main thread, like the handler that reads it
  Stop();
  Join();
  stream_.Close();
}

void TFTPCommandThread::Start() {
  thread_ = std::thread([this] { Execute(); });
}

void TFTPCommandThread::Stop() noexcept {
  stream_.Stop();
}

void TFTPCommandThread::Join() {
  if (thread_.joinable()) thread_.join();
}

// An upload ends when the console closes the session, with no answer for the last file. The
// sending side is closed first and the server's close awaited, so that what it stored is in
// place when the owner looks (a move lists the target folders next).
void TFTPCommandThread::AwaitServerEnd() noexcept {
  constexpr auto kPatience = std::chrono::seconds(5);
  stream_.ShutdownSend();
  stream_.SetReadTimeout(kPatience);
  try {
    std::uint8_t byte = 0;
    for (int unexpected = 0; unexpected < 64; ++unexpected)
      stream_.ReadSome({&byte, 1});
  } catch (const std::exception&) {
    // The server closed (or took too long): either way the session is over.
  }
}

void TFTPCommandThread::Execute() {
  try {
    const FeatureSession opened =
        StartFeatureSession(*connection_, stream_, environment_.route, SessionCode::kFileTransfer);
    FtpSession session(stream_, opened.key, environment_.session, results_, status_, canceled_);
    RunFtpCommand(session, command_, params_);
    if (command_ == FtpCommand::kUpload && results_.errorCode == kTransferDone) AwaitServerEnd();
  } catch (const std::exception& error) {
    // The result keeps the value it had: 1 unless the command got further.
    Log(LogLevel::kInfo, std::string("file transfer ended: ") + error.what());
  }
  stream_.Stop();  // disconnect; the descriptor is closed by the owner after the join
  finished_.store(true, std::memory_order_release);
  if (onTerminate_) {
    environment_.session.mainThread.Post([this, alive = alive_] {
      if (*alive) onTerminate_(*this);
    });
  }
}

}  // namespace qrv
