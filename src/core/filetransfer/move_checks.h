// What a move may delete, asked of the server after the copy: its listings are the server's
// own word on what it holds.
//
// To the server (ArrivalCheck): every target folder is listed, and a source counts as arrived
// only when its file is listed there with the size that was sent. The server answers nothing
// after an upload's last file, and a server that cannot write a file may still have answered
// as if it had. A folder that cannot be listed keeps all its sources.
//
// From the server (CopiedTreeCheck): the delete names exactly the files that were copied, and
// a folder only when a listing after the copy shows that everything below it was copied;
// files made after the server's list, or left out of it, stay with the folders that hold them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/filetransfer/file_entry.h"
#include "core/filetransfer/ftp_command_thread.h"

namespace qrv {

// Lists remote folders one after another, each on a command thread of its own. Threads:
// everything runs on the main thread (the environment's IMainThread).
class FolderListings {
 public:
  // One folder's entries, or nothing when it could not be listed.
  using ListedHandler =
      std::function<void(std::size_t index, std::optional<std::vector<TQRVFile>>)>;
  // After the last folder, or once a cancel was seen.
  using DoneHandler = std::function<void()>;

  FolderListings(std::shared_ptr<TQRVConnection> connection, FtpThreadEnvironment environment,
                 std::vector<std::string> folders, ListedHandler listed, DoneHandler done);
  ~FolderListings();

  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  void Start();
  void Cancel() { canceled_ = true; }
  bool Canceled() const { return canceled_; }
  bool Running() const { return worker_ != nullptr; }

 private:
  void ListNext();

  std::shared_ptr<TQRVConnection> connection_;
  FtpThreadEnvironment environment_;
  std::vector<std::string> folders_;
  ListedHandler listed_;
  DoneHandler done_;
  std::size_t next_ = 0;
  bool canceled_ = false;
  std::shared_ptr<TFTPCommandThread> worker_;
  std::shared_ptr<TFTPCommandThread> retired_;  // the worker whose end is being handled
};

using MoveLogHandler = std::function<void(const std::string& text, LogColor color)>;

class ArrivalCheck {
 public:
  // The text forms of the sources that arrived; nothing when the check was cancelled.
  using DoneHandler = std::function<void(std::vector<std::string> arrived)>;

  // sources and targets: an upload's CopiedSources and CopiedTargets (each source's size is
  // the number of bytes sent).
  ArrivalCheck(std::shared_ptr<TQRVConnection> connection, FtpThreadEnvironment environment,
               const std::vector<std::string>& sources, const std::vector<std::string>& targets,
               MoveLogHandler log, DoneHandler done);

  void Start() { listings_->Start(); }
  void Cancel() { listings_->Cancel(); }
  bool Running() const { return listings_->Running(); }
  std::size_t FolderCount() const { return folders_.size(); }

 private:
  struct Sent {
    std::string source;  // the text form
    std::string target;  // the remote path
    std::int64_t size = 0;
  };
  struct Folder {
    std::string path;                // with its trailing delimiter
    std::vector<std::size_t> files;  // indexes into sent_
  };

  void Listed(std::size_t index, const std::optional<std::vector<TQRVFile>>& entries);

  const TTextMessages& texts_;
  MoveLogHandler log_;
  std::vector<Sent> sent_;
  std::vector<Folder> folders_;
  std::vector<std::string> arrived_;
  std::unique_ptr<FolderListings> listings_;
};

// What the second half of a move from the server sends in its delete.
struct RemoteDeleteRequest {
  std::vector<std::string> items;       // text forms: copied files and whole folders
  std::vector<std::string> exceptions;  // every other path the listings showed
};

class CopiedTreeCheck {
 public:
  // The delete to send; nothing when the check was cancelled.
  using DoneHandler = std::function<void(std::optional<RemoteDeleteRequest> request)>;

  // copied: a download's CopiedSources (files with the sizes the server sent, and the folders
  // its list showed whole).
  CopiedTreeCheck(std::shared_ptr<TQRVConnection> connection, FtpThreadEnvironment environment,
                  const std::vector<std::string>& copied, DoneHandler done);

  void Start() { listings_->Start(); }
  void Cancel() { listings_->Cancel(); }
  bool Running() const { return listings_->Running(); }

 private:
  void Finish();
  bool Whole(std::size_t folder);

  std::vector<TQRVFile> files_;
  std::vector<TQRVFile> folders_;
  std::unordered_map<std::string, std::int64_t> fileSizes_;   // by RemotePathKey
  std::unordered_map<std::string, std::size_t> folderIndex_;  // by RemotePathKey
  std::vector<std::optional<std::vector<TQRVFile>>> listed_;
  std::vector<int> whole_;  // per folder: -1 not yet known, 0 no, 1 yes
  std::vector<std::string> exceptions_;
  DoneHandler done_;
  std::unique_ptr<FolderListings> listings_;
};

}  // namespace qrv
