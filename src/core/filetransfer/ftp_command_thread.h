// TFTPCommandThread: one file-transfer operation on a worker thread with a session of its
// own — list, download, upload, delete, rename or create folder.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/filetransfer/ftp_commands.h"
#include "core/filetransfer/ftp_session.h"
#include "core/session/server_route.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

// What a command thread needs besides its parameters.
struct FtpThreadEnvironment {
  RouteEnvironment route;
  FtpSessionSetup session;
};

// Threads: the owner (the main thread) creates, configures and starts the thread, may call
// Cancel and Stop at any time, and reads the results in the termination handler or after
// Join. The worker writes the status under Locker() while it runs; everything else it writes
// is read only after it has ended. Nothing frees itself: the owner holds the object, and its
// destructor stops and joins the worker.
class TFTPCommandThread {
 public:
  // Runs on the main thread once the work is done (the results are then final).
  using TerminateHandler = std::function<void(TFTPCommandThread& thread)>;

  TFTPCommandThread(std::shared_ptr<TQRVConnection> connection, FtpCommand command,
                    FtpParams params, FtpThreadEnvironment environment);
  ~TFTPCommandThread();

  TFTPCommandThread(const TFTPCommandThread&) = delete;
  TFTPCommandThread& operator=(const TFTPCommandThread&) = delete;

  void SetOnTerminate(TerminateHandler handler) { onTerminate_ = std::move(handler); }
  void Start();

  // Asks the worker to stop at its next file or chunk (the result becomes 2).
  void Cancel() noexcept { canceled_.store(true, std::memory_order_release); }
  bool Canceled() const noexcept { return canceled_.load(std::memory_order_acquire); }
  // Ends the session at once, waking a blocked read (closing the window mid-transfer).
  void Stop() noexcept;
  // Waits for the worker. The termination handler is posted to the main thread before the
  // worker ends; a caller on the main thread runs it by draining its queue.
  void Join();
  bool Finished() const noexcept { return finished_.load(std::memory_order_acquire); }

  FtpCommand Command() const noexcept { return command_; }
  const FtpParams& Params() const noexcept { return params_; }
  // The results: read them after the worker has ended.
  std::int32_t ErrorCode() const noexcept { return results_.errorCode; }
  std::int32_t ErrorCount() const noexcept { return results_.errorCount.load(); }
  const std::vector<std::string>& Result() const noexcept { return results_.result; }
  const std::vector<std::string>& FileExceptions() const noexcept {
    return results_.fileExceptions;
  }
  const std::vector<std::string>& CopiedSources() const noexcept { return results_.copiedSources; }
  const std::vector<std::string>& CopiedTargets() const noexcept { return results_.copiedTargets; }
  std::int64_t BytesTransferred() const noexcept { return results_.bytesTransferred; }
  std::int64_t BytesInPlace() const noexcept { return results_.bytesInPlace; }

  std::mutex& Locker() const noexcept { return status_.locker; }
  // A copy of the progress record, taken under Locker().
  TQRVStatusMessage Status() const { return status_.Snapshot(); }

 private:
  void Execute();
  void AwaitServerEnd() noexcept;

  std::shared_ptr<TQRVConnection> connection_;
  const FtpCommand command_;
  const FtpParams params_;
  FtpThreadEnvironment environment_;
  TerminateHandler onTerminate_;
  FtpResults results_;
  mutable FtpStatusBox status_;
  std::atomic<bool> canceled_{false};
  std::atomic<bool> finished_{false};
  // Cleared by the destructor, so log lines, questions and the termination handler still
  // queued on the main thread find the thread gone instead of touching freed memory.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  TcpStream stream_;
  std::thread thread_;
};

}  // namespace qrv
