// The sequencing of a copy, move or delete: preparation, the worker, the second half of a
// move, and the log lines and outcome of each step.
#include "core/filetransfer/copy_operation.h"

#include <algorithm>

#include "core/filetransfer/remote_path.h"

namespace qrv {
CopyOperation::CopyOperation(std::shared_ptr<TQRVConnection> connection, CopyAction action,
                             std::vector<std::string> items, std::vector<std::string> param,
                             FtpThreadEnvironment environment, Callbacks callbacks)
    : connection_(std::move(connection)),
      action_(action),
      items_(std::move(items)),
      param_(std::move(param)),
      environment_(std::move(environment)),
      callbacks_(std::move(callbacks)) {
  // An index past the end gives an empty string, so a short param does not fail here.
  const auto parameter = [&](std::size_t index) {
    return index < param_.size() ? param_[index] : std::string();
  };
  // A remote delete takes param[0] as its remote folder and a local delete takes it as its local
  // folder. Copies and moves read [local, remote].
  switch (action_) {
    case CopyAction::kDeleteRemote:
      remoteDir_ = parameter(0);
      break;
    case CopyAction::kDeleteLocal:
      localDir_ = parameter(0);
      break;
    default:
      localDir_ = parameter(0);
      remoteDir_ = parameter(1);
      break;
  }
  // The worker's lines join the same log; the worker counts their red lines itself.
  environment_.session.onLog = [log = callbacks_.log](const TQRVStatusMessage& line) {
    // The log callback is copied into this handler and bypasses Log, so the worker's red lines do
    // not touch errorCount_. WorkerEnded adds them to totalRed_ through worker.ErrorCount().
    if (log) log(line.LogMessageText, line.LogMessageColor);
  };
}

CopyOperation::~CopyOperation() {
  // Both checks are reset before the worker is stopped.
  check_.reset();
  treeCheck_.reset();
  if (worker_) worker_->Stop();
}

void CopyOperation::Start() {
  switch (action_) {
    case CopyAction::kDownload:
    case CopyAction::kMoveFromRemote:
      StartWorker(FtpCommand::kDownload, {items_, param_, {}});
      break;
    case CopyAction::kUpload:
    case CopyAction::kMoveToRemote: {
      std::vector<std::string> expanded;
      // A failed preparation ends the operation without a worker. Finish gets 2 when the user
      // answered No to going on (canceled_), and 1 otherwise.
      if (!PrepareUpload(expanded)) {
        if (callbacks_.completeOperation) callbacks_.completeOperation(false);
        Finish(errorCount_, canceled_ ? 2 : 1);
        return;
      }
      StartWorker(FtpCommand::kUpload, {std::move(expanded), param_, {}});
      break;
    }
    case CopyAction::kDeleteRemote:
      // No worker has ended at this point, so fileExceptions_ is still empty for a plain remote
      // delete.
      StartWorker(FtpCommand::kDelete, {items_, {}, fileExceptions_});
      break;
    case CopyAction::kDeleteLocal:
      // nullopt puts no limit on what is deleted. A move to the server passes the arrived list
      // instead.
      RunLocalDelete(std::nullopt);
      break;
  }
}

void CopyOperation::Cancel() {
  canceled_ = true;
  // Each running part gets the cancel. The handlers of the two checks see canceled_ and end with a
  // cancel.
  if (worker_) worker_->Cancel();
  if (check_) check_->Cancel();
  if (treeCheck_) treeCheck_->Cancel();
}

void CopyOperation::Stop() {
  Cancel();
  if (worker_) worker_->Stop();
}

TQRVStatusMessage CopyOperation::Status() const {
  return worker_ ? worker_->Status() : lastStatus_;
}

void CopyOperation::Log(const std::string& text, LogColor color) {
  if (color == kLogRed) {
    ++errorCount_;
    ++totalRed_;
  }
  if (callbacks_.log) callbacks_.log(text, color);
}

bool CopyOperation::PrepareUpload(std::vector<std::string>& expanded) {
  const TTextMessages& texts = environment_.session.texts;
  const std::vector<TQRVFile> parsed = ParseEntries(items_);
  // When nothing parses, the function returns false with canceled_ unset, so Start passes 1 to
  // Finish.
  if (parsed.empty()) {
    if (callbacks_.message) {
      callbacks_.message(MessageKind::kInformation,
                         texts.Text("ftp_op_cannot_find_files_to_continue"));
    }
    return false;
  }
  std::string errorText;
  const std::vector<TQRVFile> selection = CheckLocalSelection(parsed, texts, errorText);
  if (!errorText.empty()) {
    const FtpQuestion question{texts.Text("ftp_op_some_errors_occurred_while_operation") + "\r" +
                                   errorText + "\r" + texts.Text("ftp_op_continue_copying") + "\r",
                               QuestionButtons::kYesNo};
    const auto& ask = environment_.session.onQuestion;
    // A missing question handler counts as No.
    if (!ask || ask(question) != ModalResult::kYes) {
      canceled_ = true;
      return false;
    }
  }
  if (callbacks_.action)
    callbacks_.action(texts.Text("ftp_op_prepearing_list_of_files_and_folders"));
  std::vector<TQRVFile> list;
  const bool built = BuildFileList(selection, list,
                                   [this](const platform::FolderEntry&, const std::string& folder) {
                                     if (callbacks_.info) callbacks_.info(folder);
                                   });
  if (!built) {
    if (callbacks_.message) {
      callbacks_.message(MessageKind::kWarning, texts.Text("ftp_op_unable_to_build_file_list"));
    }
    return false;
  }
  // The worker receives text forms of the expanded list, not the user's selection.
  for (const TQRVFile& entry : list)
    expanded.push_back(SerializeFile(entry));
  return true;
}

void CopyOperation::StartWorker(FtpCommand command, FtpParams params) {
  worker_ =
      std::make_shared<TFTPCommandThread>(connection_, command, std::move(params), environment_);
  worker_->SetOnTerminate([this](TFTPCommandThread& worker) { WorkerEnded(worker); });
  // A cancel that came while no worker existed is passed to the new worker before it starts.
  if (canceled_) worker_->Cancel();
  worker_->Start();
}

void CopyOperation::WorkerEnded(TFTPCommandThread& worker) {
  const TTextMessages& texts = environment_.session.texts;
  lastStatus_ = worker.Status();
  // This runs inside the worker object's own handler, so the object is kept until the next
  // worker ends or the operation goes.
  retired_ = std::move(worker_);

  // totalRed_ takes the worker's red lines here, and Log below adds the operation's own.
  totalRed_ += worker.ErrorCount();
  bytesTransferred_ += worker.BytesTransferred();
  bytesInPlace_ += worker.BytesInPlace();
  // For example, 2 red lines from the worker plus 1 from the operation give 3.
  const int warnings = worker.ErrorCount() + errorCount_;
  Log(texts.Text("ftp_op_warings") + std::to_string(warnings), kLogNavy);
  const std::int32_t code = worker.ErrorCode();
  // A worker that found no list has said so in the log already.
  const ErrorEntry error = TransferErrorOf(code);
  // A code whose error entry has a key is logged red, unless the code is kTransferNoList.
  if (code != kTransferNoList && !error.key.empty()) Log(texts.Text(error.key), kLogRed);
  // Any code other than done marks the operation as not clean and makes RunLocalDelete end with 1.
  if (code != kTransferDone) workerFailed_ = true;
  // No to going on after errors ends the operation as a cancel does: a move deletes nothing.
  if (code == kTransferCancelled) canceled_ = true;
  // Only a break-off or a cancel reports failure to completeOperation. Other error codes still
  // report success.
  const bool success = code != kTransferBrokeOff && code != kTransferCancelled;
  const auto changed = [this](const std::string& folder) {
    if (callbacks_.folderChanged) callbacks_.folderChanged(folder);
  };
  // complete captures success by reference and runs before a second half starts, as well as at the
  // end.
  const auto complete = [&] {
    if (callbacks_.completeOperation) callbacks_.completeOperation(success);
  };

  switch (worker.Command()) {
    case FtpCommand::kDownload:
      Log(texts.Text("ftp_op_copying_completed"), kLogGreen);
      fileExceptions_ = worker.FileExceptions();
      changed(localDir_);
      // A move from the server goes on to its second half only when it was not cancelled and
      // something was copied. Otherwise it finishes here like a plain download.
      if (action_ == CopyAction::kMoveFromRemote && !canceled_ && !worker.CopiedSources().empty()) {
        complete();
        // The download's warnings and code are kept so that Finish can report them when the tree
        // check finds nothing to delete.
        CheckCopiedTree(worker, warnings, code);
        return;
      }
      break;
    case FtpCommand::kUpload:
      fileExceptions_ = worker.FileExceptions();
      Log(texts.Text("ftp_op_copying_completed"), kLogGreen);
      changed(remoteDir_);
      // The upload's copied lists are not checked for being empty. An ArrivalCheck with no folders
      // reports nothing arrived at once.
      if (action_ == CopyAction::kMoveToRemote && !canceled_) {
        complete();
        CheckArrival(worker);
        return;
      }
      break;
    // This case is reached both by a plain remote delete and by the second half of a move from the
    // server.
    case FtpCommand::kDelete:
      Log(texts.Text("ftp_op_deleting_completed"), kLogGreen);
      if (action_ == CopyAction::kMoveFromRemote && !canceled_) {
        Log(texts.Text("ftp_op_moving_completed"), kLogGreen);
      }
      changed(remoteDir_);
      break;
    default:
      break;
  }
  complete();
  Finish(warnings, code);
}

// The second half of a move to the server deletes only what a listing of the target folders
// shows as it was sent.
void CopyOperation::CheckArrival(const TFTPCommandThread& upload) {
  check_ = std::make_unique<ArrivalCheck>(
      connection_, environment_, upload.CopiedSources(), upload.CopiedTargets(),
      [this](const std::string& text, LogColor color) { Log(text, color); },
      [this](std::vector<std::string> arrived) {
        // After a cancel the local delete does not run, so no local source is removed.
        if (canceled_) {
          Finish(errorCount_, kTransferCancelled);
          return;
        }
        RunLocalDelete(std::move(arrived));
      });
  check_->Start();
}

// The second half of a move from the server names the files that arrived, and a folder only
// when a listing shows everything below it copied; the rest of what the listings showed, and
// the files the user kept, go as exceptions.
void CopyOperation::CheckCopiedTree(const TFTPCommandThread& download, int warnings,
                                    std::int32_t code) {
  treeCheck_ = std::make_unique<CopiedTreeCheck>(
      connection_, environment_, download.CopiedSources(),
      [this, warnings, code](std::optional<RemoteDeleteRequest> request) {
        // A missing request is treated as a cancel.
        if (canceled_ || !request) {
          Finish(errorCount_, kTransferCancelled);
          return;
        }
        // With nothing to delete, the download's own outcome is reported.
        if (request->items.empty()) {
          Finish(warnings, code);
          return;
        }
        // The delete skips both what the download kept as exceptions and what the tree check
        // excluded. Its end comes back to WorkerEnded through the kDelete case.
        std::vector<std::string> exceptions = fileExceptions_;
        exceptions.insert(exceptions.end(), request->exceptions.begin(), request->exceptions.end());
        StartWorker(FtpCommand::kDelete, {std::move(request->items), {}, std::move(exceptions)});
      });
  treeCheck_->Start();
}

void CopyOperation::RunLocalDelete(std::optional<std::vector<std::string>> onlyCopied) {
  const TTextMessages& texts = environment_.session.texts;
  if (callbacks_.action)
    callbacks_.action(texts.Text("ftp_op_prepearing_list_of_files_and_folders"));
  LocalDeleteCallbacks deleteCallbacks;
  deleteCallbacks.log = [this](const std::string& text, LogColor color) { Log(text, color); };
  deleteCallbacks.question = environment_.session.onQuestion;
  deleteCallbacks.message = callbacks_.message;
  deleteCallbacks.visited = [this](const platform::FolderEntry&, const std::string& folder) {
    if (callbacks_.info) callbacks_.info(folder);
  };
  const LocalDeleteOutcome outcome =
      DeleteLocalFiles({items_, fileExceptions_, std::move(onlyCopied)}, texts, deleteCallbacks);
  // Any outcome but kDeleted ends the operation there. Declined counts as a cancel (2), and
  // anything else gives 1.
  if (outcome != LocalDeleteOutcome::kDeleted) {
    if (outcome == LocalDeleteOutcome::kDeclined) canceled_ = true;
    Finish(errorCount_, outcome == LocalDeleteOutcome::kDeclined ? 2 : 1);
    return;
  }
  if (callbacks_.folderChanged) callbacks_.folderChanged(localDir_);
  Log(texts.Text("ftp_op_deleting_completed"), kLogGreen);
  if (action_ == CopyAction::kMoveToRemote) Log(texts.Text("ftp_op_moving_completed"), kLogGreen);
  // The move still ends with 1 when its transfer worker failed, even though the delete succeeded.
  Finish(errorCount_, workerFailed_ ? 1 : 0);
}

void CopyOperation::Finish(int warnings, std::int32_t errorCode) {
  finished_ = true;
  CopySummary summary;
  summary.warnings = warnings;
  summary.canceled = canceled_;
  summary.lastErrorCode = errorCode;
  // clean needs no red line anywhere in the operation, no failed worker and an error code equal to
  // kTransferDone.
  summary.clean = totalRed_ == 0 && !workerFailed_ && errorCode == kTransferDone;
  summary.bytesTransferred = bytesTransferred_;
  summary.bytesInPlace = bytesInPlace_;
  if (callbacks_.finished) callbacks_.finished(summary);
}

}  // namespace qrv
