// The server side of an upload: create the folders, then take each file chunk by chunk,
// asking for a digest wherever the target already holds the bytes, so a second run after an
// interruption receives only what is missing.
#include <filesystem>
#include <optional>

#include "core/base/error.h"
#include "core/filetransfer/ftp_codec.h"
#include "core/platform/file_status.h"
#include "core/platform/local_file.h"
#include "core/wire/wire_units.h"
#include "server/filetransfer/ftp_serve.h"

namespace qrv::server {
namespace {

namespace fs = std::filesystem;
using platform::LocalFile;

class Upload {
 public:
  explicit Upload(FtpServeContext& context) : context_(context) {}

  // Serve the folder list first, turning each failure into an error line; then take files until
  // the console closes the connection. received_ counts bytes across every file of the session,
  // not per file.
  std::string Run() {
    const auto folders = ReceiveListBlock(context_.stream, context_.key);
    if (!folders) return "the folder list did not decrypt";
    std::string errors;
    for (const std::string& line : *folders) {
      const auto entry = UnserializeFile(line);
      const auto local = entry ? context_.files.Resolve(entry->FFileName) : std::nullopt;
      std::error_code error;
      // Checking is_directory first keeps an existing folder from being an error. create_directory
      // makes only the last level, so a folder whose parent is not yet present fails.
      if (local && (fs::is_directory(*local, error) || fs::create_directory(*local, error))) {
        continue;
      }
      errors += "Cannot create the folder: " + (entry ? entry->FFileName : line) + "\r";
    }
    if (!SendErrorsAndWait(context_, errors)) return "the key cannot encrypt";
    int files = 0;
    // This loop has no normal exit: a closed connection is the only end of the file list.
    for (;;) {
      std::int32_t next = 0;
      try {
        next = ReceiveInteger(context_.stream);
      } catch (const Error& error) {
        // The console ends the list by closing the session.
        if (error.Kind() != ErrorKind::kConnectionClosed) throw;
        return std::to_string(files) + " files, " + std::to_string(received_) +
               " bytes of chunks received";
      }
      if (next != 1) throw Error(ErrorKind::kProtocolError, "expected the next file");
      const auto text = ReceiveTextBlock(context_.stream, context_.key, kMaxEntryBlock);
      const auto entry = text ? UnserializeFile(*text) : std::nullopt;
      if (!entry) throw Error(ErrorKind::kProtocolError, "a file entry did not decode");
      // False only when the cut fault's byte count is reached, which ends the whole session.
      if (!ReceiveFile(*entry))
        return "cut after " + std::to_string(received_) + " bytes, as asked";
      ++files;
    }
  }

 private:
  // One file; false when the session is to be cut here.
  bool ReceiveFile(const TQRVFile& entry) {
    const auto target = context_.files.Resolve(entry.FFileName);
    std::error_code error;
    // symlink_status makes a dangling link count as existing. An unresolvable path counts as
    // absent here, and its open below then fails.
    const bool exists = target && fs::exists(fs::symlink_status(*target, error));
    // 0 tells the console the target exists and a keep-or-replace question follows; 1 means a new
    // file.
    SendInteger(context_.stream, exists ? 0 : 1);
    if (exists) {
      WaitForConsole(context_.stream);
      if (ReceiveInteger(context_.stream) == 0) return true;  // kept
      LocalFile probe;
      // The probe opens the target read-write to learn whether it can be replaced. Answering 0
      // leaves the file as it is.
      const bool replaceable = probe.Open(*target, LocalFile::Mode::kReadWrite);
      SendInteger(context_.stream, replaceable ? 1 : 0);
      if (!replaceable) return true;
    }
    // The console reports whether its own source file opened; 0 means nothing follows for this
    // file.
    if (ReceiveInteger(context_.stream) == 0) return true;  // the source is missing
    LocalFile file;
    const bool open = target && file.Open(*target, LocalFile::Mode::kReadWriteCreate);
    SendInteger(context_.stream, open ? 1 : 0);
    if (!open) return true;
    // The fault: every answer as if stored, then nothing kept.
    const bool lose = !context_.faults.LoseWrites().empty() &&
                      LastPathPart(entry.FFileName) == context_.faults.LoseWrites();
    // held is the size already on disk. Only chunks lying wholly inside it can be checked by
    // digest. With held = 3 MiB and 1 MiB chunks, the chunks at 0, 1 and 2 MiB are compared, and
    // the chunk at 3 MiB is sent as data.
    const std::int64_t held = file.Size();
    std::int64_t position = 0;
    for (std::int32_t length = ReceiveInteger(context_.stream); length != 0;
         length = ReceiveInteger(context_.stream)) {
      // The length is bounded before any buffer is sized for it.
      if (length < 0 || static_cast<std::size_t>(length) > kMaxChunkLength) {
        throw Error(ErrorKind::kProtocolError, "a chunk of " + std::to_string(length) + " bytes");
      }
      StallBeforeChunk(context_.faults);
      if (position + length <= held) {
        SendInteger(context_.stream, 1);
        // Hashed before the console's digest is read, so both sides hash at the same time.
        held_.ResizeForOverwrite(static_cast<std::size_t>(length));
        std::optional<Md5Digest> mine;
        // A short read leaves mine empty, and an empty optional never equals the console's digest,
        // so the chunk is asked for as data.
        if (file.ReadAt(position, {held_.Data(), held_.Size()}) == length) {
          mine = ComputeMd5(held_.Bytes());
        }
        if (mine == ReceiveDigest(context_.stream)) {
          // 0 means the bytes match and are kept. Position advances, but received_ does not, since
          // no data crossed.
          SendInteger(context_.stream, 0);
          position += length;
          continue;
        }
      } else {
        // 0 here answers "no digest", and the 1 after it asks for the data, just as after a digest
        // mismatch.
        SendInteger(context_.stream, 0);
      }
      SendInteger(context_.stream, 1);
      if (!ReceivePackedChunk(context_.stream, context_.key, static_cast<std::size_t>(length),
                              block_, plain_)) {
        throw Error(ErrorKind::kCryptoError, "a chunk did not decrypt");
      }
      // With the lose fault, the chunk is still received and decrypted, so the console sees every
      // answer as stored.
      if (!lose && !file.WriteAt(position, plain_.Bytes())) {
        throw Error(ErrorKind::kFileError, "cannot write " + target->string(), file.LastError());
      }
      position += length;
      received_ += length;
      const auto cut = context_.faults.CutTransferAfter();
      if (cut && received_ >= *cut) return false;
    }
    // The target is removed even when it held a file before this upload.
    if (lose) {
      file.Close();
      fs::remove(*target, error);
      return true;
    }
    // Truncating to position drops the tail of a longer earlier file: a 5 MiB target rewritten
    // with 3 MiB ends at 3 MiB.
    if (!file.Truncate(position)) {
      throw Error(ErrorKind::kFileError, "cannot cut " + target->string(), file.LastError());
    }
    file.Close();
    // An entry date that does not convert leaves the time of the last write.
    if (const auto time = entry.FModifDate.ToTimePoint()) {
      platform::SetLastWriteTime(*target, *time);
    }
    return true;
  }

  FtpServeContext& context_;
  ByteBuffer plain_;
  ByteBuffer block_;
  // Holds the existing bytes of one chunk while they are hashed; plain_ and block_ are likewise
  // reused for every chunk.
  ByteBuffer held_;
  std::int64_t received_ = 0;  // bytes of file data received in chunks
};

}  // namespace

std::string ServeUpload(FtpServeContext& context) {
  return Upload(context).Run();
}

}  // namespace qrv::server
