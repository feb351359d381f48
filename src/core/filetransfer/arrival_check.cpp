// The listing of an upload's target folders before a move deletes its sources.
#include "core/filetransfer/arrival_check.h"

#include <map>
#include <unordered_map>

#include "core/filetransfer/local_delete.h"
#include "core/filetransfer/remote_path.h"

namespace qrv {

// Pairs each sent file with its target's folder so that every folder is listed once, however many
// files went into it. Pairs past the shorter of the two vectors are ignored. A source whose text
// form does not parse, and a target without any delimiter, join no folder, so they can never count
// as arrived.
ArrivalCheck::ArrivalCheck(std::shared_ptr<TQRVConnection> connection,
                           FtpThreadEnvironment environment,
                           const std::vector<std::string>& sources,
                           const std::vector<std::string>& targets, LogHandler log,
                           DoneHandler done)
    : connection_(std::move(connection)),
      environment_(std::move(environment)),
      log_(std::move(log)),
      done_(std::move(done)) {
  // Maps a folder's key to its index in folders_. Paths that RemotePathKey treats as equal share
  // one listing. For example, "/up/a.txt" and "/up/b.txt" give one Folder "/up/" whose files are
  // {0, 1}.
  std::map<std::string, std::size_t> folderIndex;  // by RemotePathKey
  for (std::size_t i = 0; i < sources.size() && i < targets.size(); ++i) {
    const auto entry = UnserializeFile(sources[i]);
    if (!entry) continue;
    const std::string& target = targets[i];
    const std::size_t cut = target.find_last_of("\\/");
    if (cut == std::string::npos) continue;  // a path without a folder stays unconfirmed
    // Keeping cut + 1 keeps the trailing delimiter, so "/up/a.txt" gives "/up/".
    const std::string folder = target.substr(0, cut + 1);
    // The index stored is folders_.size(), which is the index the folder gets from the push_back
    // below when it is new.
    const auto [found, added] = folderIndex.try_emplace(RemotePathKey(folder), folders_.size());
    if (added) folders_.push_back({folder, {}});
    // sent_.size() is the index that the Sent pushed on the next line will have.
    folders_[found->second].files.push_back(sent_.size());
    sent_.push_back({sources[i], target, entry->FSize});
  }
}

ArrivalCheck::~ArrivalCheck() {
  // A listing that is still running is stopped when the check goes.
  if (worker_) worker_->Stop();
}

void ArrivalCheck::Start() {
  // With no folders at all, ListNext calls the done handler at once with an empty list.
  ListNext();
}

void ArrivalCheck::Cancel() {
  // Only sets a flag. A listing that is already running still ends, and ListNext reads the flag
  // when it does.
  canceled_ = true;
}

void ArrivalCheck::ListNext() {
  if (canceled_ || next_ == folders_.size()) {
    // After a cancel, nothing counts as arrived, even files from folders that were already
    // confirmed.
    if (canceled_) arrived_.clear();
    if (done_) done_(std::move(arrived_));
    return;
  }
  // Folders are listed one at a time in folders_ order. Listed advances next_.
  worker_ = std::make_shared<TFTPCommandThread>(
      connection_, FtpCommand::kList, FtpParams{{folders_[next_].path}, {}, {}}, environment_);
  worker_->SetOnTerminate([this](TFTPCommandThread& worker) { Listed(worker); });
  worker_->Start();
}

void ArrivalCheck::Listed(TFTPCommandThread& worker) {
  // Listed runs inside the worker's own terminate handler, and ListNext below may replace worker_
  // or call the done handler. retired_ keeps this worker alive until the next one ends.
  retired_ = std::move(worker_);
  const Folder& folder = folders_[next_++];
  const TTextMessages& texts = environment_.session.texts;
  const auto log = [this](const std::string& text, LogColor color) {
    if (log_) log_(text, color);
  };
  // When a listing fails, every source of that folder stays out of arrived_, so it is kept.
  if (worker.ErrorCode() != kTransferDone) {
    log(texts.Format("ftp_op_unable_to_check_directory", folder.path), kLogRed);
  } else {
    std::unordered_map<std::string, std::int64_t> listed;  // files by RemotePathKey
    for (const TQRVFile& entry : ParseEntries(worker.Result())) {
      if (entry.IsFile()) listed.emplace(RemotePathKey(entry.FFileName), entry.FSize);
    }
    for (const std::size_t index : folder.files) {
      const Sent& file = sent_[index];
      const auto found = listed.find(RemotePathKey(file.target));
      // A source arrives only when the size matches exactly. A listed 998 against 1000 bytes sent
      // logs the file as not arrived.
      if (found != listed.end() && found->second == file.size) {
        arrived_.push_back(file.source);
      } else {
        log(texts.Format("ftp_op_file_not_arrived", file.target), kLogRed);
      }
    }
  }
  ListNext();
}

}  // namespace qrv
