// fcUpload: the console sends the folders to create, then every file chunk by chunk; the
// server asks for a digest where it already holds bytes and skips the chunks it has, so an
// interrupted upload resumes where it stopped.
#include <algorithm>
#include <filesystem>
#include <optional>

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

// An upload refreshes its progress whenever the millisecond tick has moved.
constexpr milliseconds kRefreshAfter{0};

class Upload {
 public:
  Upload(FtpSession& session, const FtpParams& params)
      : session_(session),
        stream_(session.Stream()),
        localFolder_(WithTrailingDelimiter(params.param2.size() > 0 ? params.param2[0] : "",
                                           kLocalDelimiter)) {
    const std::string remote = params.param2.size() > 1 ? params.param2[1] : "";
    remoteDelimiter_ = RemoteDelimiter(remote);
    remoteFolder_ = WithTrailingDelimiter(remote, remoteDelimiter_);
    for (const std::string& line : params.param1) {
      if (auto entry = UnserializeFile(line)) entries_.push_back(std::move(*entry));
    }
  }

  void Run() {
    if (entries_.empty()) return;
    std::vector<std::string> folders;
    std::int64_t totalBytes = 0;
    std::int64_t totalFiles = 0;
    for (TQRVFile& entry : entries_) {
      if (entry.IsFile()) {
        totalBytes += std::max<std::int64_t>(entry.FSize, 0);
        ++totalFiles;
      } else if (entry.IsFolder()) {
        // A link to a folder is not entered (what it leads to may be anywhere, or the folder
        // it lies in): sending it as an empty folder would pass for a copy.
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::path(entry.FFileName), error)) {
          session_.PostLogMessage(session_.Format("ftp_op_link_not_copied", entry.FFileName),
                                  kLogRed);
          continue;
        }
        const auto remote =
            MapLocalToRemote(entry.FFileName, localFolder_, remoteFolder_, remoteDelimiter_);
        if (!remote) {
          LogRefusedPath(session_, entry.FFileName);
          continue;
        }
        TQRVFile mapped = entry;
        mapped.FFileName = *remote;
        folders.push_back(SerializeFile(mapped));
      }
    }
    session_.StartProgress(totalBytes, totalFiles);
    if (!SendListBlock(stream_, session_.Key(), folders)) {
      session_.PostLogMessage("Error #6.", kLogRed);
      return;
    }
    const std::int32_t errorsLength = ReceiveInteger(stream_);
    if (errorsLength != 0) {
      const auto errors = ReceiveTextBody(stream_, session_.Key(), errorsLength, kMaxListBlock);
      if (!errors) {
        session_.PostLogMessage("Error #7.", kLogRed);
        return;
      }
      if (!session_.AskToContinue(*errors, "\r", "ftp_op_continue_copying", true, false)) return;
    }
    if (session_.Canceled()) {
      session_.Results().errorCode = kTransferCancelled;
      return;
    }
    for (TQRVFile& entry : entries_) {
      if (!entry.IsFile()) continue;
      if (!SendFile(entry)) return;
    }
    ConfirmCopied();  // the last file: nothing follows that the server could answer
    session_.FinalStatus();
    session_.Results().errorCode = kTransferDone;
  }

 private:
  // Step 6 for one file; false when the operation ends.
  bool SendFile(TQRVFile& entry) {
    if (session_.Canceled()) {
      session_.Results().errorCode = kTransferCancelled;
      session_.Progress().FileDone(entry.FSize);
      return false;
    }
    const std::string local = entry.FFileName;
    const auto remote = MapLocalToRemote(local, localFolder_, remoteFolder_, remoteDelimiter_);
    if (!remote) {
      LogRefusedPath(session_, local);
      return Done(entry);
    }
    entry.FOldFileName = local;
    entry.FFileName = *remote;
    const std::string text = SerializeFile(entry);
    if (text.empty()) {
      session_.PostLogMessage("Error #8.", kLogRed);
      return false;
    }
    SendInteger(stream_, 1);
    if (!SendTextBlock(stream_, session_.Key(), text)) {
      session_.PostLogMessage("Error #9.", kLogRed);
      return false;
    }
    // The server answers this only after it has finished the previous file.
    const std::int32_t free = ReceiveInteger(stream_);
    ConfirmCopied();
    if (free == 0) {  // the target exists
      if (!session_.DecideOverwrite(*remote, local)) return Done(entry);
      SendInteger(stream_, 1);
      if (ReceiveInteger(stream_) == 0) {
        session_.PostLogMessage(session_.Format("ftp_op_unable_replace_file", *remote), kLogRed);
        return Done(entry);
      }
    }
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(local), error)) {
      SendInteger(stream_, 0);
      session_.PostLogMessage(session_.Format("ftp_op_file_not_found", local), kLogRed);
      return Done(entry);
    }
    LocalFile file;
    if (!file.Open(local, LocalFile::Mode::kRead)) {
      SendInteger(stream_, 0);
      session_.PostLogMessage(session_.Format("ftp_op_file_not_found_locked", *remote), kLogRed);
      return Done(entry);
    }
    SendInteger(stream_, 1);
    if (ReceiveInteger(stream_) == 0) {
      session_.PostLogMessage(session_.Format("ftp_op_unable_create_file", *remote), kLogRed);
      return Done(entry);
    }
    bool whole = true;
    std::int64_t sent = 0;
    if (!SendChunks(entry, file, whole, sent)) return false;
    SendInteger(stream_, 0);
    if (!whole) {
      session_.PostLogMessage(session_.Format("ftp_op_error_read_file", local), kLogRed);
      return Done(entry);
    }
    session_.PostLogMessage(session_.Format("ftp_op_file_copied", *remote), kLogNavy);
    TQRVFile source = entry;
    source.FFileName = local;
    source.FOldFileName.clear();
    source.FSize = sent;
    unconfirmed_ = {SerializeFile(source), *remote};
    return Done(entry);
  }

  // The chunk loop; false when the operation ends. `whole` turns false when the local file
  // could not be read to its end (the target then ends where the reading stopped); `sent`
  // becomes the file's length as the server now holds it.
  bool SendChunks(const TQRVFile& entry, const LocalFile& file, bool& whole, std::int64_t& sent) {
    const std::int64_t size = file.Size();
    std::int64_t position = 0;
    std::size_t chunkSize = kChunkSize;
    bool lastSent = true;
    session_.Progress().SetCurrentBytes(0);
    while (position < size) {
      if (session_.Canceled()) {
        session_.Results().errorCode = kTransferCancelled;
        session_.Progress().FileDone(entry.FSize);
        return false;
      }
      const auto length =
          static_cast<std::size_t>(std::min<std::int64_t>(chunkSize, size - position));
      plain_.ResizeForOverwrite(length);
      if (file.ReadAt(position, {plain_.Data(), length}) != static_cast<std::int64_t>(length)) {
        whole = false;
        return true;
      }
      session_.Progress().SetCurrentBytes(position);
      session_.RefreshProgress(kRefreshAfter, entry.FOldFileName, entry.FFileName, entry.FSize);
      // Packed ahead unless the server is skipping: packing this chunk then overlaps with
      // the server unpacking the previous one.
      bool packed = false;
      bool packFailed = false;
      if (lastSent) {
        packed = PackChunk(session_.Key(), plain_.Bytes(), block_);
        packFailed = !packed;
      }
      SendInteger(stream_, static_cast<std::int32_t>(length));
      if (ReceiveInteger(stream_) == 1) SendDigest(stream_, ComputeMd5(plain_.Bytes()));
      if (ReceiveInteger(stream_) == 0) {  // the server holds these bytes
        position += static_cast<std::int64_t>(length);
        session_.Results().bytesInPlace += static_cast<std::int64_t>(length);
        chunkSize = kChunkSizeAfterSkip;
        lastSent = false;
        continue;
      }
      if (!packed && !packFailed) packFailed = !PackChunk(session_.Key(), plain_.Bytes(), block_);
      if (packFailed) {
        session_.Progress().FileDone(entry.FSize);
        return false;
      }
      SendBlock(stream_, block_);
      position += static_cast<std::int64_t>(length);
      session_.Results().bytesTransferred += static_cast<std::int64_t>(length);
      chunkSize = kChunkSize;
      lastSent = true;
    }
    session_.Progress().SetCurrentBytes(position);
    sent = position;
    return true;
  }

  // A file counts as copied for a move once the server has answered after it: a server that
  // fails while writing the file's end ends the session instead, and the source then stays.
  // The last file has no such answer; the move's listing of the target folders decides.
  void ConfirmCopied() {
    if (!unconfirmed_) return;
    session_.Results().copiedSources.push_back(std::move(unconfirmed_->first));
    session_.Results().copiedTargets.push_back(std::move(unconfirmed_->second));
    unconfirmed_.reset();
  }

  // Every file that reaches the end of its step counts as done.
  bool Done(const TQRVFile& entry) {
    session_.Progress().FileDone(entry.FSize);
    return true;
  }

  FtpSession& session_;
  IByteStream& stream_;
  std::string localFolder_;
  std::string remoteFolder_;
  char remoteDelimiter_ = '\\';
  std::vector<TQRVFile> entries_;
  ByteBuffer plain_;
  ByteBuffer block_;
  // The text form and the remote path of the last file sent whole.
  std::optional<std::pair<std::string, std::string>> unconfirmed_;
};

}  // namespace

void RunUpload(FtpSession& session, const FtpParams& params) {
  Upload(session, params).Run();
}

}  // namespace qrv
