// fcDownload: the server lists the chosen remote entries with everything below them, the
// console creates the folders and receives each file chunk by chunk, keeping the chunks it
// already holds (compared by digest), so an interrupted download resumes where it stopped.
#include <algorithm>
#include <filesystem>
#include <set>

#include "core/base/error.h"
#include "core/filetransfer/file_entry.h"
#include "core/filetransfer/ftp_commands.h"
#include "core/filetransfer/remote_path.h"
#include "core/platform/local_file.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

using platform::LocalFile;
using std::chrono::milliseconds;

// A download refreshes its progress at most once a second.
constexpr milliseconds kRefreshAfter{1000};
// The server's mark for a chunk it could not read.
constexpr std::int32_t kReadErrorMark = -1;

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path), error);
}

class Download {
 public:
  Download(FtpSession& session, const FtpParams& params)
      : session_(session),
        stream_(session.Stream()),
        params_(params),
        localFolder_(WithTrailingDelimiter(params.param2.size() > 0 ? params.param2[0] : "",
                                           kLocalDelimiter)) {
    const std::string remote = params.param2.size() > 1 ? params.param2[1] : "";
    remoteFolder_ = WithTrailingDelimiter(remote, RemoteDelimiter(remote));
    for (const std::string& line : params.param1) {
      if (const auto entry = UnserializeFile(line))
        (entry->IsFolder() ? chosenFolders_ : chosenFiles_).insert(RemotePathKey(entry->FFileName));
    }
  }

  void Run() {
    if (!RequestList() || !CreateFolders()) return;
    SendInteger(stream_, 1);
    const std::int64_t totalBytes = ReceiveInt64(stream_);
    const std::int32_t totalFiles = ReceiveInteger(stream_);
    session_.StartProgress(totalBytes, totalFiles);
    session_.PostLogMessage(session_.Text("ftp_op_copying_files"), kLogNavy);
    if (session_.Canceled()) {
      session_.Results().errorCode = kTransferCancelled;
      return;
    }
    for (;;) {
      if (ReceiveInteger(stream_) == 0) {
        session_.FinalStatus();
        session_.Results().errorCode = kTransferDone;
        RecordCopiedFolders();
        return;
      }
      if (session_.Canceled()) {
        session_.Results().errorCode = kTransferCancelled;
        return;
      }
      const auto text = ReceiveTextBlock(stream_, session_.Key(), kMaxEntryBlock);
      if (!text) {
        session_.PostLogMessage("Error #1.", kLogRed);
        return;
      }
      auto entry = UnserializeFile(*text);
      if (!entry) {
        session_.PostLogMessage("Error #2.", kLogRed);
        return;
      }
      if (!ReceiveFile(*entry)) return;
    }
  }

 private:
  // Whether the server may send this path: one of the chosen entries, or below a chosen
  // folder. Anything else (a file beside the chosen one, somewhere else below the source
  // folder) would be written where nobody asked for it.
  bool Chosen(const std::string& remotePath) const {
    std::string key = RemotePathKey(remotePath);
    if (chosenFiles_.contains(key)) return true;
    for (;;) {
      if (chosenFolders_.contains(key)) return true;
      const std::size_t up = key.rfind('\\');
      if (up == std::string::npos) return false;
      key.resize(up);
    }
  }

  // Steps 1 to 3: the request, the server's errors, the server building its list.
  bool RequestList() {
    if (!SendListBlock(stream_, session_.Key(), params_.param1)) {
      session_.PostLogMessage("Error #3.", kLogRed);
      return false;
    }
    const std::int32_t errorsLength = ReceiveInteger(stream_);
    if (errorsLength > 0) {
      const auto errors = ReceiveTextBody(stream_, session_.Key(), errorsLength, kMaxListBlock);
      if (!errors) {
        session_.PostLogMessage("Error #4.", kLogRed);
        return false;
      }
      if (!session_.AskToContinue(*errors, "\r", "ftp_op_continue_operation", true, true)) {
        return false;
      }
    }
    session_.WaitForServer();
    if (ReceiveInteger(stream_) == 0) {
      session_.Results().errorCode = kTransferNoList;
      session_.PostLogMessage(session_.Text("ftp_op_during_build_file_list_errors"), kLogRed);
      return false;
    }
    return true;
  }

  // Steps 4 and 5: the folders, created one level at a time (parents come first).
  bool CreateFolders() {
    const auto lines = ReceiveListBlock(stream_, session_.Key());
    if (!lines) return false;
    session_.PostLogMessage(session_.Text("ftp_op_directories_creating"), kLogNavy);
    std::string errorText;
    for (const std::string& line : *lines) {
      auto entry = UnserializeFile(line);
      if (!entry) continue;
      const auto local = Chosen(entry->FFileName)
                             ? MapRemoteToLocal(entry->FFileName, remoteFolder_, localFolder_)
                             : std::nullopt;
      if (!local) {
        LogRefusedPath(session_, entry->FFileName);
        continue;
      }
      folders_.push_back(*entry);
      std::error_code error;
      if (std::filesystem::is_directory(std::filesystem::path(*local), error)) continue;
      // Something else in the folder's place (a file, a link to one) is an error like a
      // folder that cannot be made: the question below asks whether to go on.
      if (!Exists(*local) &&
          std::filesystem::create_directory(std::filesystem::path(*local), error)) {
        entry->FFileName = *local;
        entry->SetTime();
      } else {
        errorText += session_.Format("ftp_op_unable_to_create_directory", *local) + "\r";
        session_.PostLogMessage(errorText, kLogRed);
      }
    }
    // The console alone knows of these errors: the server keeps waiting for the integer 1
    // of the next step, which the waiting zeros of the question precede.
    return errorText.empty() ||
           session_.AskToContinue(errorText, "\r\r", "ftp_op_continue_copying", false, true);
  }

  // Step 7 for one file; false when the operation ends.
  bool ReceiveFile(TQRVFile& entry) {
    entry.FOldFileName = entry.FFileName;
    const auto local = Chosen(entry.FOldFileName)
                           ? MapRemoteToLocal(entry.FOldFileName, remoteFolder_, localFolder_)
                           : std::nullopt;
    if (!local) {
      LogRefusedPath(session_, entry.FOldFileName);
      SendInteger(stream_, 1);
      SendInteger(stream_, 0);
      return Skipped(entry);
    }
    entry.FFileName = *local;
    if (Exists(*local)) {
      if (!session_.DecideOverwrite(*local, entry.FOldFileName)) return Skipped(entry);
      LocalFile probe;
      if (!probe.Open(*local, LocalFile::Mode::kReadWriteCreate)) {
        session_.PostLogMessage(session_.Format("ftp_op_unable_replace_file", *local), kLogRed);
        SendInteger(stream_, 0);
        return Skipped(entry);
      }
    } else {
      SendInteger(stream_, 1);
    }
    LocalFile file;
    if (!file.Open(*local, LocalFile::Mode::kReadWriteCreate)) {
      session_.PostLogMessage(session_.Format("ftp_op_unable_create_file", *local), kLogRed);
      SendInteger(stream_, 0);
      return Skipped(entry);
    }
    SendInteger(stream_, 1);
    if (ReceiveInteger(stream_) == 0) {
      session_.PostLogMessage(session_.Format("ftp_op_file_not_found_locked", *local), kLogRed);
      file.Close();
      entry.SetTime();
      return Skipped(entry);
    }
    return ReceiveChunks(entry, file);
  }

  // The chunk loop and the end of the file; false when the operation ends.
  bool ReceiveChunks(TQRVFile& entry, LocalFile& file) {
    std::int64_t position = 0;
    std::int64_t localSize = std::max<std::int64_t>(file.Size(), 0);
    bool whole = true;
    session_.Progress().SetCurrentBytes(0);
    for (std::int32_t length = ReceiveInteger(stream_); length != 0;
         length = ReceiveInteger(stream_)) {
      if (length == kReadErrorMark) {
        session_.PostLogMessage(session_.Format("ftp_op_error_read_file", entry.FFileName),
                                kLogRed);
        whole = false;
        continue;
      }
      if (length < 0) {  // any other negative length ends the file
        whole = false;
        break;
      }
      if (static_cast<std::size_t>(length) > kMaxChunkLength) {
        throw Error(ErrorKind::kProtocolError,
                    "the server announced a chunk of " + std::to_string(length) + " bytes");
      }
      if (session_.Canceled()) {
        session_.Results().errorCode = kTransferCancelled;
        return EndWithFile(entry, file);
      }
      session_.Progress().AddCurrentBytes(length);
      session_.RefreshProgress(kRefreshAfter, entry.FOldFileName, entry.FFileName, entry.FSize);
      if (position + length < localSize) {
        SendInteger(stream_, 1);
        // Hashed before the server's digest is read (a statement of its own: the operands of
        // == may be evaluated in either order), so both sides hash at the same time.
        const std::optional<Md5Digest> local = LocalDigest(file, position, length);
        if (local == ReceiveDigest(stream_)) {
          SendInteger(stream_, 0);
          position += length;
          session_.Results().bytesInPlace += length;
          continue;
        }
      } else {
        SendInteger(stream_, 0);
      }
      SendInteger(stream_, 1);
      if (!ReceivePackedChunk(stream_, session_.Key(), static_cast<std::size_t>(length), block_,
                              plain_)) {
        session_.PostLogMessage("Error #5.", kLogRed);
        return EndWithFile(entry, file);
      }
      if (!file.WriteAt(position, plain_.Bytes())) {
        session_.PostLogMessage(session_.Format("ftp_op_error_write_file", entry.FFileName),
                                kLogRed);
        return EndWithFile(entry, file);
      }
      position += length;
      localSize = std::max(localSize, position);
      session_.Results().bytesTransferred += length;
    }
    if (!file.Truncate(position)) {
      session_.PostLogMessage(session_.Format("ftp_op_error_write_file", entry.FFileName), kLogRed);
      whole = false;
    }
    file.Close();
    entry.SetTime();
    session_.PostLogMessage(session_.Format("ftp_op_file_copied", entry.FFileName), kLogNavy);
    if (!whole) return Skipped(entry);
    session_.Results().copiedSources.push_back(SerializeFile(RemoteEntry(entry)));
    session_.Progress().FileDone(entry.FSize);
    return true;
  }

  std::optional<Md5Digest> LocalDigest(const LocalFile& file, std::int64_t position,
                                       std::int32_t length) {
    local_.ResizeForOverwrite(static_cast<std::size_t>(length));
    if (file.ReadAt(position, {local_.Data(), local_.Size()}) != length) return std::nullopt;
    return ComputeMd5(local_.Bytes());
  }

  // A file that did not arrive whole: counted as done, its source never deleted by a move.
  bool Skipped(const TQRVFile& entry) {
    notCopied_.push_back(entry.FOldFileName);
    session_.Progress().FileDone(entry.FSize);
    return true;
  }

  // The operation ends inside a file: the file keeps what it received, with its dates.
  bool EndWithFile(TQRVFile& entry, LocalFile& file) {
    file.Close();
    entry.SetTime();
    Skipped(entry);
    return false;
  }

  static TQRVFile RemoteEntry(TQRVFile entry) {
    entry.FFileName = entry.FOldFileName;
    entry.FOldFileName.clear();
    return entry;
  }

  // After a complete download: every folder below which no file stayed behind.
  void RecordCopiedFolders() {
    for (const TQRVFile& folder : folders_) {
      const std::string prefix =
          WithTrailingDelimiter(folder.FFileName, RemoteDelimiter(folder.FFileName));
      const bool whole = std::none_of(notCopied_.begin(), notCopied_.end(), [&](const auto& path) {
        return StartsWithFolder(path, prefix);
      });
      if (whole) session_.Results().copiedSources.push_back(SerializeFile(folder));
    }
  }

  FtpSession& session_;
  IByteStream& stream_;
  const FtpParams& params_;
  std::string localFolder_;
  std::string remoteFolder_;
  // The chosen files and folders, by RemotePathKey.
  std::set<std::string, std::less<>> chosenFiles_;
  std::set<std::string, std::less<>> chosenFolders_;
  std::vector<TQRVFile> folders_;       // accepted folders, remote paths
  std::vector<std::string> notCopied_;  // remote paths of files that did not arrive whole
  ByteBuffer block_;
  ByteBuffer plain_;
  ByteBuffer local_;
};

}  // namespace

void RunDownload(FtpSession& session, const FtpParams& params) {
  Download(session, params).Run();
}

}  // namespace qrv
