// One copy, move or delete as the copy window runs it, without the window: it prepares the
// work (expanding a local selection), runs the transfer commands on a worker, chains the
// second half of a move, keeps the log's error count and reports the outcome. The GUI's copy
// window shows what it reports; the CLI prints it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/filetransfer/ftp_command_thread.h"
#include "core/filetransfer/local_delete.h"
#include "core/filetransfer/move_checks.h"

namespace qrv {

// The operation codes (FAction).
enum class CopyAction : int {
  kDownload = 1,  // copy remote to local
  kUpload = 2,    // copy local to remote
  kDeleteRemote = 3,
  kDeleteLocal = 4,
  kMoveFromRemote = 5,  // download, then delete the sources that arrived
  kMoveToRemote = 6,    // upload, then delete the local sources that arrived
};

// How the operation ended, for the window's last step (close, or show "Close").
struct CopySummary {
  int warnings = 0;       // red lines of the last worker plus those of the operation itself
  bool canceled = false;  // the user confirmed a cancel
  std::int32_t lastErrorCode = 0;  // of the last worker; 0 when none ran
  bool clean = false;              // no red line at all and no worker failed or was cancelled
  // File bytes that travelled in chunks, and those a resume found in place, over all workers.
  std::int64_t bytesTransferred = 0;
  std::int64_t bytesInPlace = 0;
};

// Threads: every method and every callback runs on the main thread (the one of the
// environment's IMainThread); the worker reaches it through that interface.
class CopyOperation {
 public:
  struct Callbacks {
    std::function<void(const std::string& text, LogColor color)> log;
    std::function<void(MessageKind kind, const std::string& text)> message;
    std::function<void(const std::string& text)> action;           // the action label
    std::function<void(const std::string& text)> info;             // the info line
    std::function<void(const std::string& folder)> folderChanged;  // refresh a file manager pane
    std::function<void(bool success)> completeOperation;  // after each worker (OnCompleteOperation)
    std::function<void(const CopySummary& summary)> finished;
  };

  // items: text forms of the selected entries; param: [local folder, remote folder] for
  // copies and moves, [remote folder] for a remote delete, [local folder] for a local one.
  CopyOperation(std::shared_ptr<TQRVConnection> connection, CopyAction action,
                std::vector<std::string> items, std::vector<std::string> param,
                FtpThreadEnvironment environment, Callbacks callbacks);
  ~CopyOperation();

  CopyOperation(const CopyOperation&) = delete;
  CopyOperation& operator=(const CopyOperation&) = delete;

  void Start();
  // The confirmed cancel: the worker stops at its next file or chunk, and a move does not
  // start its second half.
  void Cancel();
  // A cancel that does not wait for the next file or chunk: the running session ends at once.
  void Stop();
  bool Running() const {
    return worker_ != nullptr || (check_ && check_->Running()) ||
           (treeCheck_ && treeCheck_->Running());
  }
  bool Finished() const { return finished_; }
  // The worker's progress record, or the last one after it ended.
  TQRVStatusMessage Status() const;

  CopyAction Action() const { return action_; }
  const std::string& LocalDir() const { return localDir_; }
  const std::string& RemoteDir() const { return remoteDir_; }
  const std::vector<std::string>& FileExceptions() const { return fileExceptions_; }

 private:
  void StartWorker(FtpCommand command, FtpParams params);
  void WorkerEnded(TFTPCommandThread& worker);
  bool PrepareUpload(std::vector<std::string>& expanded);
  void CheckArrival(const TFTPCommandThread& upload);
  void CheckCopiedTree(const TFTPCommandThread& download, int warnings, std::int32_t code);
  void RunLocalDelete(std::optional<std::vector<std::string>> onlyCopied);
  void Log(const std::string& text, LogColor color);
  void Finish(int warnings, std::int32_t errorCode);

  std::shared_ptr<TQRVConnection> connection_;
  CopyAction action_;
  std::vector<std::string> items_;           // FItems
  std::vector<std::string> param_;           // FParam
  std::vector<std::string> fileExceptions_;  // FFileExceptions
  std::string localDir_;                     // FLocalDir
  std::string remoteDir_;                    // FRemoteDir
  FtpThreadEnvironment environment_;
  Callbacks callbacks_;
  int errorCount_ = 0;  // FErrorCount: red lines the operation logged itself
  int totalRed_ = 0;    // every red line of the operation, its workers' included
  std::int64_t bytesTransferred_ = 0;
  std::int64_t bytesInPlace_ = 0;
  bool canceled_ = false;
  bool finished_ = false;
  bool workerFailed_ = false;
  std::shared_ptr<TFTPCommandThread> worker_;
  std::shared_ptr<TFTPCommandThread> retired_;  // the worker whose end is being handled
  std::unique_ptr<ArrivalCheck> check_;         // a move to the server's listing of targets
  std::unique_ptr<CopiedTreeCheck> treeCheck_;  // a move from the server's listing of sources
  TQRVStatusMessage lastStatus_;
};

}  // namespace qrv
