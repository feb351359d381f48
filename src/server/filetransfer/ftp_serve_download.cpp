// The server side of a download: expand the chosen entries into folders and files, then send
// each file chunk by chunk, with a digest instead of the chunk where the console asks.
#include <filesystem>

#include "core/base/error.h"
#include "core/filetransfer/ftp_codec.h"
#include "core/filetransfer/remote_path.h"
#include "core/platform/local_file.h"
#include "core/wire/wire_units.h"
#include "server/filetransfer/ftp_serve.h"

namespace qrv::server {
namespace {

namespace fs = std::filesystem;
using platform::LocalFile;

// The server chooses the size of what it sends: 1 MiB keeps the round trips per byte few, and
// stays within what a console accepts (2 MiB inflated, 1 MiB packed plus slack).
constexpr std::size_t kDownloadChunk = kChunkSizeAfterSkip;

struct ServedFile {
  TQRVFile entry;       // with its remote path
  fs::path local;       // empty for a file served from memory
  std::string content;  // the bytes of a file served from memory
};

struct DownloadList {
  std::vector<TQRVFile> folders;  // every folder before its subfolders
  std::vector<ServedFile> files;
  std::int64_t totalBytes = 0;
};

class Download {
 public:
  explicit Download(FtpServeContext& context) : context_(context), keepAlive_(context.stream) {}

  std::string Run() {
    const auto request = ReceiveListBlock(context_.stream, context_.key);
    if (!request) return "the request did not decrypt";
    std::string errors;
    std::vector<std::pair<TQRVFile, fs::path>> chosen;
    for (const std::string& line : *request) {
      const auto entry = UnserializeFile(line);
      const auto local = entry ? context_.files.Resolve(entry->FFileName) : std::nullopt;
      std::optional<TQRVFile> described;
      if (local) described = context_.files.Describe(*local);
      if (!described) {
        errors += "Not found: " + (entry ? entry->FFileName : line) + "\r";
        continue;
      }
      chosen.emplace_back(*described, *local);
    }
    // Entries the fault hides are reported with the request's errors, so the list is built
    // before those are sent (without waiting zeros, which the console would read as "no
    // errors").
    const bool hiding = !context_.faults.Hide().empty();
    if (hiding) {
      for (const auto& [entry, local] : chosen)
        Add(entry, local, &errors);
    }
    if (!SendErrorsAndWait(context_, errors)) return "the key cannot encrypt";
    if (!hiding) {
      for (const auto& [entry, local] : chosen)
        Add(entry, local, nullptr);
    }
    AddHostile(chosen.empty() ? context_.files.RootPath() : chosen.front().first.FFileName);
    SendInteger(context_.stream, 1);  // the list is built
    SendInteger(context_.stream, 1);
    std::vector<std::string> folders;
    for (const TQRVFile& folder : list_.folders)
      folders.push_back(SerializeFile(folder));
    if (!SendListBlock(context_.stream, context_.key, folders)) return "the key cannot encrypt";
    CreateAfterList();
    WaitForConsole(context_.stream);
    SendInt64(context_.stream, list_.totalBytes);
    SendInteger(context_.stream, static_cast<std::int32_t>(list_.files.size()));
    for (ServedFile& file : list_.files) {
      SendInteger(context_.stream, 1);
      if (!SendTextBlock(context_.stream, context_.key, SerializeFile(file.entry))) {
        return "the key cannot encrypt";
      }
      WaitForConsole(context_.stream);
      if (ReceiveInteger(context_.stream) == 0) continue;  // the console skips it
      if (!SendFile(file)) return "cut after " + std::to_string(sent_) + " bytes, as asked";
    }
    SendInteger(context_.stream, 0);
    return std::to_string(list_.files.size()) + " files, " + std::to_string(sent_) +
           " bytes of chunks sent";
  }

 private:
  // Adds an entry with everything below it. `hidden` collects the error lines of the entries
  // the hide fault leaves out; while it is set no waiting zeros are sent.
  void Add(const TQRVFile& entry, const fs::path& local, std::string* hidden) {
    if (hidden == nullptr) keepAlive_.Tick();
    if (entry.IsFile()) {
      list_.files.push_back({entry, local, {}});
      list_.totalBytes += entry.FSize;
      return;
    }
    list_.folders.push_back(entry);
    std::error_code error;
    if (fs::is_symlink(local, error)) return;  // listed, never entered: no loops
    const auto entries = context_.files.List(local);
    if (!entries) return;
    for (const TQRVFile& child : *entries) {
      const fs::path childLocal =
          local / child.FFileName.substr(child.FFileName.rfind(context_.files.Delimiter()) + 1);
      if (!context_.files.Resolve(child.FFileName)) continue;
      if (hidden != nullptr && LastPathPart(child.FFileName) == context_.faults.Hide()) {
        *hidden += "Cannot read: " + child.FFileName + "\r";
        continue;
      }
      Add(child, childLocal, hidden);
    }
  }

  // The fault: a file the list does not hold appears in the first listed folder (else in the
  // folder of the first file) once the list is out.
  void CreateAfterList() {
    const std::string& name = context_.faults.CreateAfterList();
    if (name.empty()) return;
    std::optional<fs::path> folder;
    if (!list_.folders.empty()) {
      folder = context_.files.Resolve(list_.folders.front().FFileName);
    } else if (!list_.files.empty() && !list_.files.front().local.empty()) {
      folder = list_.files.front().local.parent_path();
    }
    if (!folder) return;
    LocalFile file;
    const std::string bytes = "made after the list was sent\n";
    if (file.Open(*folder / name, LocalFile::Mode::kReadWriteCreate)) {
      (void)file.WriteAt(0, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
  }

  // The fault mode: a folder and a file whose paths leave the source folder.
  void AddHostile(const std::string& firstChosen) {
    std::string source = firstChosen;
    while (!source.empty() && IsPathDelimiter(source.back()))
      source.pop_back();
    source.erase(source.find_last_of("\\/") + 1);
    std::string base;
    switch (context_.faults.Hostile()) {
      case HostilePaths::kNone:
        return;
      case HostilePaths::kDotDotBackslash:
        base = source + "..\\..\\hostile";
        break;
      case HostilePaths::kDotDotSlash:
        base = source + "../../hostile";
        break;
      case HostilePaths::kOtherDrive:
        base = "D:\\hostile";
        break;
      case HostilePaths::kAbsolute:
        base = context_.files.RootPath() + "hostile";
        break;
      case HostilePaths::kUnc:
        base = "\\\\server\\share\\hostile";
        break;
      case HostilePaths::kSibling:
        base = source + "sibling";
        break;
    }
    TQRVFile folder;
    folder.FFileName = base + "-folder";
    folder.FItemType = kItemFolder;
    list_.folders.push_back(folder);
    ServedFile file;
    file.entry.FFileName = base + ".txt";
    file.content = "written by a hostile server\n";
    file.entry.FSize = static_cast<std::int64_t>(file.content.size());
    list_.totalBytes += file.entry.FSize;
    list_.files.push_back(std::move(file));
  }

  // One file's answer and chunks; false when the session is to be cut here.
  bool SendFile(const ServedFile& file) {
    LocalFile local;
    if (!file.local.empty() && !local.Open(file.local, LocalFile::Mode::kRead)) {
      SendInteger(context_.stream, 0);
      return true;
    }
    SendInteger(context_.stream, 1);
    const std::int64_t size =
        file.local.empty() ? static_cast<std::int64_t>(file.content.size()) : local.Size();
    std::int64_t position = 0;
    bool lastSent = true;
    aheadAt_ = -1;
    while (position < size) {
      StallBeforeChunk(context_.faults);
      const auto length = ChunkLength(position, size);
      bool read = false;
      if (aheadAt_ == position) {
        std::swap(plain_, ahead_);
        read = aheadRead_;
      } else {
        read = Read(file, local, position, length, plain_);
      }
      if (!read) {
        SendInteger(context_.stream, -1);  // the console logs a read error
        break;
      }
      // Packed ahead, so packing overlaps with the console unpacking the previous chunk;
      // not while the console is keeping chunks it holds.
      const bool packed = lastSent && PackChunk(context_.key, plain_.Bytes(), block_);
      SendInteger(context_.stream, static_cast<std::int32_t>(length));
      if (ReceiveInteger(context_.stream) == 1) {
        SendDigest(context_.stream, ComputeMd5(plain_.Bytes()));
        // Read while the console compares: the next chunk is needed whatever its answer.
        const std::int64_t next = position + static_cast<std::int64_t>(length);
        if (next < size) {
          aheadRead_ = Read(file, local, next, ChunkLength(next, size), ahead_);
          aheadAt_ = next;
        }
        if (ReceiveInteger(context_.stream) == 0) {  // the console holds these bytes
          position += static_cast<std::int64_t>(length);
          lastSent = false;
          continue;
        }
      } else if (ReceiveInteger(context_.stream) != 1) {
        throw Error(ErrorKind::kProtocolError, "the console neither asked for a digest nor data");
      }
      if (!packed && !PackChunk(context_.key, plain_.Bytes(), block_)) {
        throw Error(ErrorKind::kCryptoError, "the session key cannot encrypt");
      }
      SendBlock(context_.stream, block_);
      position += static_cast<std::int64_t>(length);
      lastSent = true;
      sent_ += static_cast<std::int64_t>(length);
      const auto cut = context_.faults.CutTransferAfter();
      if (cut && sent_ >= *cut) return false;
    }
    SendInteger(context_.stream, 0);
    return true;
  }

  static std::size_t ChunkLength(std::int64_t position, std::int64_t size) {
    return static_cast<std::size_t>(std::min<std::int64_t>(kDownloadChunk, size - position));
  }

  static bool Read(const ServedFile& file, const LocalFile& local, std::int64_t position,
                   std::size_t length, ByteBuffer& into) {
    into.ResizeForOverwrite(length);
    if (file.local.empty()) {
      file.content.copy(reinterpret_cast<char*>(into.Data()), length,
                        static_cast<std::size_t>(position));
      return true;
    }
    return local.ReadAt(position, {into.Data(), length}) == static_cast<std::int64_t>(length);
  }

  FtpServeContext& context_;
  KeepAlive keepAlive_;
  DownloadList list_;
  ByteBuffer plain_;
  ByteBuffer ahead_;           // the next chunk, read while the console compares digests
  std::int64_t aheadAt_ = -1;  // its position; -1 when none is held
  bool aheadRead_ = false;
  ByteBuffer block_;
  std::int64_t sent_ = 0;  // bytes of file data sent in chunks
};

}  // namespace

std::string ServeDownload(FtpServeContext& context) {
  return Download(context).Run();
}

}  // namespace qrv::server
