// What an upload left on the server, checked before a move deletes its sources: every target
// folder is listed, and a source counts as arrived only when its file is listed there with
// the size that was sent. The server gives no answer after an upload's last file, and a
// server that cannot write a file may still have answered as if it had; the listing is the
// server's own word on what it holds. A folder that cannot be listed keeps all its sources.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/filetransfer/ftp_command_thread.h"

namespace qrv {

// Threads: everything runs on the main thread (the environment's IMainThread); the listings
// run on command threads, one folder after another.
class ArrivalCheck {
 public:
  using LogHandler = std::function<void(const std::string& text, LogColor color)>;
  // The text forms of the sources that arrived, once every folder was listed or the check
  // was cancelled (then nothing counts as arrived).
  using DoneHandler = std::function<void(std::vector<std::string> arrived)>;

  // sources and targets: an upload's CopiedSources and CopiedTargets (each source's size is
  // the number of bytes sent).
  ArrivalCheck(std::shared_ptr<TQRVConnection> connection, FtpThreadEnvironment environment,
               const std::vector<std::string>& sources, const std::vector<std::string>& targets,
               LogHandler log, DoneHandler done);
  ~ArrivalCheck();

  ArrivalCheck(const ArrivalCheck&) = delete;
  ArrivalCheck& operator=(const ArrivalCheck&) = delete;

  void Start();
  // Lists no further folder; the handler then gets nothing as arrived.
  void Cancel();
  bool Running() const { return worker_ != nullptr; }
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

  void ListNext();
  void Listed(TFTPCommandThread& worker);

  std::shared_ptr<TQRVConnection> connection_;
  FtpThreadEnvironment environment_;
  LogHandler log_;
  DoneHandler done_;
  std::vector<Sent> sent_;
  std::vector<Folder> folders_;
  std::size_t next_ = 0;
  bool canceled_ = false;
  std::vector<std::string> arrived_;
  std::shared_ptr<TFTPCommandThread> worker_;
  std::shared_ptr<TFTPCommandThread> retired_;  // the worker whose end is being handled
};

}  // namespace qrv
