// The listings a move asks for before it deletes its sources.
#include "core/filetransfer/move_checks.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "core/filetransfer/local_delete.h"
#include "core/filetransfer/remote_path.h"

namespace qrv {
namespace {

// Either delimiter ends the folder part, which keeps it: "C:\Data\a.txt" gives "C:\Data\", while
// "a.txt" gives "", which the constructor skips.
std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The entries that no folder of the list holds: deleting a folder deletes what is in it, so
// naming its contents as well would only make the server report them missing.
std::vector<std::string> OutermostEntries(const std::vector<TQRVFile>& entries) {
  std::vector<std::string> outermost;
  for (const TQRVFile& entry : entries) {
    // With the delimiter appended, "/srv/x/f.txt" is held by the folder "/srv/x", but "/srv/xy" is
    // not, so a sibling with a longer name is still named.
    const bool held = std::any_of(entries.begin(), entries.end(), [&](const TQRVFile& folder) {
      return folder.IsFolder() &&
             StartsWithFolder(
                 entry.FFileName,
                 WithTrailingDelimiter(folder.FFileName, RemoteDelimiter(folder.FFileName)));
    });
    // Only entries no folder holds are kept, serialized to their text form for the delete request.
    if (!held) outermost.push_back(SerializeFile(entry));
  }
  return outermost;
}

}  // namespace

FolderListings::FolderListings(std::shared_ptr<TQRVConnection> connection,
                               FtpThreadEnvironment environment, std::vector<std::string> folders,
                               ListedHandler listed, DoneHandler done)
    : connection_(std::move(connection)),
      environment_(std::move(environment)),
      folders_(std::move(folders)),
      listed_(std::move(listed)),
      done_(std::move(done)) {}

// The worker in flight is stopped when the listings go, because its end handler captures this
// object.
FolderListings::~FolderListings() {
  if (worker_) worker_->Stop();
}

void FolderListings::Start() {
  ListNext();
}

void FolderListings::ListNext() {
  // Cancel is looked at only here, between folders: a listing already running finishes and its
  // result still reaches the listed handler before done.
  if (canceled_ || next_ == folders_.size()) {
    if (done_) done_();
    return;
  }
  // Each folder gets a new thread; assigning here drops only the old pointer, since the previous
  // worker now sits in retired_.
  worker_ = std::make_shared<TFTPCommandThread>(connection_, FtpCommand::kList,
                                                FtpParams{{folders_[next_]}, {}, {}}, environment_);
  worker_->SetOnTerminate([this](TFTPCommandThread& worker) {
    // This runs inside the worker object's own handler, so the object is kept until the next
    // one ends or the listings go.
    retired_ = std::move(worker_);
    std::optional<std::vector<TQRVFile>> entries;
    // Any error code other than kTransferDone reports nothing, which callers treat as a folder
    // that could not be listed.
    if (worker.ErrorCode() == kTransferDone) entries = ParseEntries(worker.Result());
    if (listed_) listed_(next_, entries);
    // next_ moves on only after the report, so the handler gets the index of the folder just
    // listed.
    ++next_;
    ListNext();
  });
  worker_->Start();
}

ArrivalCheck::ArrivalCheck(std::shared_ptr<TQRVConnection> connection,
                           FtpThreadEnvironment environment,
                           const std::vector<std::string>& sources,
                           const std::vector<std::string>& targets, MoveLogHandler log,
                           DoneHandler done)
    : texts_(environment.session.texts), log_(std::move(log)) {
  // Keyed by RemotePathKey, targets in "C:\Data\" and "c:/data/" share one listing instead of
  // asking the server twice.
  std::map<std::string, std::size_t> folderIndex;  // by RemotePathKey
  // When the lists differ in length, the extra entries of the longer one are ignored and never
  // confirmed.
  for (std::size_t i = 0; i < sources.size() && i < targets.size(); ++i) {
    const auto entry = UnserializeFile(sources[i]);
    const std::string folder = FolderOf(targets[i]);
    if (!entry || folder.empty()) continue;  // stays unconfirmed
    // The current folder count is the index a new folder will get, so the Folder is appended only
    // when its key is first seen.
    const auto [found, added] = folderIndex.try_emplace(RemotePathKey(folder), folders_.size());
    if (added) folders_.push_back({folder, {}});
    // The index is taken before the push, so it points at the Sent record added next.
    folders_[found->second].files.push_back(sent_.size());
    sent_.push_back({sources[i], targets[i], entry->FSize});
  }
  std::vector<std::string> paths;
  for (const Folder& folder : folders_)
    paths.push_back(folder.path);
  listings_ = std::make_unique<FolderListings>(
      std::move(connection), std::move(environment), std::move(paths),
      [this](std::size_t index, std::optional<std::vector<TQRVFile>> entries) {
        Listed(index, entries);
      },
      [this, done = std::move(done)] {
        // On cancel the arrivals found so far are thrown away, so a cancelled check lets the move
        // delete no source.
        if (listings_->Canceled()) arrived_.clear();
        if (done) done(std::move(arrived_));
      });
}

void ArrivalCheck::Listed(std::size_t index, const std::optional<std::vector<TQRVFile>>& entries) {
  const Folder& folder = folders_[index];
  const auto log = [this](const std::string& text, LogColor color) {
    if (log_) log_(text, color);
  };
  // A folder without a listing logs one red line, and none of its sources is added to arrived_.
  if (!entries) {
    log(texts_.Format("ftp_op_unable_to_check_directory", folder.path), kLogRed);
    return;
  }
  std::unordered_map<std::string, std::int64_t> listed;  // files by RemotePathKey
  for (const TQRVFile& entry : *entries) {
    // Only files count: a folder listed under a target's name does not confirm it.
    if (entry.IsFile()) listed.emplace(RemotePathKey(entry.FFileName), entry.FSize);
  }
  for (const std::size_t file : folder.files) {
    const Sent& sent = sent_[file];
    const auto found = listed.find(RemotePathKey(sent.target));
    // Name and byte count must both match: 1000 bytes sent against 998 listed logs the target as
    // not arrived and keeps its source.
    if (found != listed.end() && found->second == sent.size) {
      arrived_.push_back(sent.source);
    } else {
      log(texts_.Format("ftp_op_file_not_arrived", sent.target), kLogRed);
    }
  }
}

CopiedTreeCheck::CopiedTreeCheck(std::shared_ptr<TQRVConnection> connection,
                                 FtpThreadEnvironment environment,
                                 const std::vector<std::string>& copied, DoneHandler done)
    : done_(std::move(done)) {
  // Files and folders go to separate lists, each indexed by RemotePathKey; entries of any other
  // kind are dropped.
  for (TQRVFile& entry : ParseEntries(copied)) {
    if (entry.IsFile()) {
      fileSizes_.emplace(RemotePathKey(entry.FFileName), entry.FSize);
      files_.push_back(std::move(entry));
    } else if (entry.IsFolder()) {
      folderIndex_.emplace(RemotePathKey(entry.FFileName), folders_.size());
      folders_.push_back(std::move(entry));
    }
  }
  listed_.resize(folders_.size());
  whole_.assign(folders_.size(), -1);
  std::vector<std::string> paths;
  for (const TQRVFile& folder : folders_)
    paths.push_back(WithTrailingDelimiter(folder.FFileName, RemoteDelimiter(folder.FFileName)));
  listings_ = std::make_unique<FolderListings>(
      std::move(connection), std::move(environment), std::move(paths),
      [this](std::size_t index, std::optional<std::vector<TQRVFile>> entries) {
        // Listings are only stored here; wholeness is judged in Finish, since a folder depends on
        // the listings of folders below it that may come later.
        listed_[index] = std::move(entries);
      },
      [this] { Finish(); });
}

// Whether everything the listing shows below the folder was copied: each file with the size
// it had when it was sent, each folder whole in turn. What was not is noted as an exception.
bool CopiedTreeCheck::Whole(std::size_t folder) {
  // The answer is memoized per folder, so each listing is judged once however many parents reach
  // it.
  if (whole_[folder] >= 0) return whole_[folder] == 1;
  whole_[folder] = 0;  // a folder listed inside itself is not whole
  // A folder never listed is not whole, and Finish then names it as an exception.
  if (!listed_[folder]) return false;
  bool whole = true;
  for (const TQRVFile& entry : *listed_[folder]) {
    const std::string key = RemotePathKey(entry.FFileName);
    bool copied = false;
    if (entry.IsFile()) {
      const auto found = fileSizes_.find(key);
      // A file sent with 500 bytes and listed with 500 counts as copied; one that has grown to 520
      // since becomes an exception and keeps its folder.
      copied = found != fileSizes_.end() && found->second == entry.FSize;
    } else if (entry.IsFolder()) {
      const auto found = folderIndex_.find(key);
      // A subfolder counts only when it was copied and is itself whole, which recurses down the
      // tree.
      copied = found != folderIndex_.end() && Whole(found->second);
    } else {
      continue;  // the parent entry
    }
    if (!copied) {
      exceptions_.push_back(entry.FFileName);
      whole = false;
    }
  }
  whole_[folder] = whole ? 1 : 0;
  return whole;
}

void CopiedTreeCheck::Finish() {
  // A cancelled check hands over nothing, so no delete is sent.
  if (listings_->Canceled()) {
    if (done_) done_(std::nullopt);
    return;
  }
  // Every copied file is named whatever its folder's result; OutermostEntries later drops those a
  // whole folder already covers.
  std::vector<TQRVFile> named = files_;
  for (std::size_t folder = 0; folder < folders_.size(); ++folder) {
    if (Whole(folder)) {
      named.push_back(folders_[folder]);
    } else {
      exceptions_.push_back(folders_[folder].FFileName);
    }
  }
  std::sort(exceptions_.begin(), exceptions_.end());
  // A folder can be noted once from its parent's Whole and again here, so the sorted list is cut
  // to one copy of each path.
  exceptions_.erase(std::unique(exceptions_.begin(), exceptions_.end()), exceptions_.end());
  if (done_) done_(RemoteDeleteRequest{OutermostEntries(named), std::move(exceptions_)});
}

}  // namespace qrv
