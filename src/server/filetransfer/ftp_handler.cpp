// The file-transfer session's dispatcher and its short commands: list, rename, create folder.
#include "server/filetransfer/ftp_handler.h"

#include <filesystem>
#include <thread>

#include "core/base/error.h"
#include "core/filetransfer/ftp_codec.h"
#include "core/filetransfer/remote_path.h"
#include "core/wire/wire_units.h"
#include "server/filetransfer/ftp_serve.h"

namespace qrv::server {
namespace {

namespace fs = std::filesystem;

// The server's own reply codes to list, rename and create folder (0 is success).
constexpr std::int32_t kReplyBadPath = 3;      // outside the root, or not there
constexpr std::int32_t kReplyFailed = 5;       // the file system refused
constexpr std::int32_t kReplyExists = 183;     // the target exists already
constexpr std::int32_t kReplyBadRequest = 87;  // the request did not decrypt

std::optional<std::vector<std::string>> Request(FtpServeContext& context, std::size_t lines) {
  auto request = ReceiveListBlock(context.stream, context.key);
  if (!request || request->size() < lines) return std::nullopt;
  return request;
}

}  // namespace

void KeepAlive::Tick() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < kInterval) return;
  SendInteger(stream_, 0);
  last_ = now;
}

std::string LastPathPart(const std::string& path) {
  std::string trimmed = path;
  while (!trimmed.empty() && IsPathDelimiter(trimmed.back()))
    trimmed.pop_back();
  return trimmed.substr(trimmed.find_last_of("\\/") + 1);
}

void StallBeforeChunk(const FaultPlan& faults) {
  if (faults.ChunkStall().count() > 0) std::this_thread::sleep_for(faults.ChunkStall());
}

std::int32_t WaitForConsole(TcpStream& stream) {
  for (;;) {
    const std::int32_t value = ReceiveInteger(stream);
    if (value != 0) return value;
  }
}

bool SendErrorsAndWait(FtpServeContext& context, const std::string& errors) {
  if (errors.empty()) {
    SendInteger(context.stream, 0);
    return true;
  }
  if (!SendTextBlock(context.stream, context.key, errors)) return false;
  WaitForConsole(context.stream);  // a console that does not go on closes the session
  return true;
}

std::string FileTransferHandler::Serve(SessionContext& context) {
  const std::string connectionId = ReceiveLine(context.stream);
  const SessionKeyHandle key = context.logons.Find(connectionId);
  if (!key) return "file transfer: not logged on, closed";
  FileBackend* files = context.backend.Files();
  if (files == nullptr) return "file transfer: no --root folder is served, closed";
  FtpServeContext serve{context.stream, key, *files, context.options.faults};
  const std::int32_t command = ReceiveInteger(context.stream);
  switch (static_cast<FtpCommand>(command)) {
    case FtpCommand::kList:
      return "list: " + ServeList(serve);
    case FtpCommand::kDownload:
      return "download: " + ServeDownload(serve);
    case FtpCommand::kUpload:
      return "upload: " + ServeUpload(serve);
    case FtpCommand::kDelete:
      return "delete: " + ServeDelete(serve);
    case FtpCommand::kRename:
      return "rename: " + ServeRename(serve);
    case FtpCommand::kCreateFolder:
      return "create folder: " + ServeCreateFolder(serve);
  }
  return "file transfer: unknown command " + std::to_string(command);
}

std::string ServeList(FtpServeContext& context) {
  const auto request = Request(context, 1);
  if (!request) {
    SendInteger(context.stream, kReplyBadRequest);
    return "bad request";
  }
  const std::string& path = request->front();
  std::vector<std::string> lines;
  if (path == kComputerPath) {
    TQRVFile drive;
    drive.FFileName = context.files.RootPath();
    drive.FItemType = kItemFixedDrive;
    lines.push_back(SerializeFile(drive));
  } else {
    std::optional<fs::path> folder = context.files.Resolve(path);
    if (path == kDocumentsPath && !context.files.Documents()) folder.reset();
    const auto entries = folder ? context.files.List(*folder) : std::nullopt;
    if (!entries) {
      SendInteger(context.stream, kReplyBadPath);
      return "no folder " + path;
    }
    TQRVFile parent;
    parent.FFileName = std::string(kParentEntryName);
    parent.FItemType = kItemParent;
    lines.push_back(SerializeFile(parent));
    for (const TQRVFile& entry : *entries)
      lines.push_back(SerializeFile(entry));
  }
  if (const auto flood = context.faults.ListFlood()) lines.resize(lines.size() + *flood);
  SendInteger(context.stream, 0);
  if (!SendListBlock(context.stream, context.key, lines)) return "the key cannot encrypt";
  return std::to_string(lines.size()) + " entries of " + path;
}

std::string ServeRename(FtpServeContext& context) {
  const auto request = Request(context, 2);
  if (!request) {
    SendInteger(context.stream, kReplyBadRequest);
    return "bad request";
  }
  const auto from = context.files.Resolve((*request)[0]);
  const auto to = context.files.Resolve((*request)[1]);
  std::error_code error;
  std::int32_t reply = 0;
  if (!from || !to || from == context.files.LocalRoot() || !fs::exists(*from, error)) {
    reply = kReplyBadPath;
  } else if (fs::exists(fs::symlink_status(*to, error))) {
    reply = kReplyExists;
  } else {
    fs::rename(*from, *to, error);
    if (error) reply = kReplyFailed;
  }
  SendInteger(context.stream, reply);
  return "reply " + std::to_string(reply);
}

std::string ServeCreateFolder(FtpServeContext& context) {
  const auto request = Request(context, 1);
  if (!request) {
    SendInteger(context.stream, kReplyBadRequest);
    return "bad request";
  }
  const auto folder = context.files.Resolve(request->front());
  std::error_code error;
  std::int32_t reply = 0;
  if (!folder) {
    reply = kReplyBadPath;
  } else if (fs::exists(fs::symlink_status(*folder, error))) {
    reply = kReplyExists;
  } else if (!fs::create_directory(*folder, error)) {
    reply = kReplyFailed;
  }
  SendInteger(context.stream, reply);
  return "reply " + std::to_string(reply);
}

}  // namespace qrv::server
