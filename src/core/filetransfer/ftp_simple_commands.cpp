// The short commands: list, rename, create folder, delete, and the dispatcher.
#include <string>

#include "core/base/error.h"
#include "core/filetransfer/ftp_commands.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

// One request block answered by one integer: the server's own reply code.
void RunRequest(FtpSession& session, const std::vector<std::string>& request,
                const char* encryptionError) {
  // On a failed send nothing is read back, and errorCode keeps its default kTransferBrokeOff.
  if (!SendListBlock(session.Stream(), session.Key(), request)) {
    session.PostLogMessage(encryptionError, kLogRed);
    return;
  }
  session.Results().errorCode = ReceiveInteger(session.Stream());
}

// The first `count` lines of a parameter list, missing ones empty.
std::vector<std::string> Lines(const std::vector<std::string>& list, std::size_t count) {
  // Copies at most count lines, then pads with empty strings. For {"a"} with count 2 the result is
  // {"a", ""}; for three lines with count 2 it keeps the first two.
  std::vector<std::string> lines(list.begin(), list.begin() + std::min(count, list.size()));
  lines.resize(count);
  return lines;
}

}  // namespace

void LogRefusedPath(FtpSession& session, const std::string& path) {
  session.PostLogMessage(session.Format("ftp_op_path_outside_folder", path), kLogRed);
}

void RunFtpCommand(FtpSession& session, FtpCommand command, const FtpParams& params) {
  // The command number goes out before the command's own steps. Each Run function starts right
  // after it.
  SendInteger(session.Stream(), static_cast<std::int32_t>(command));
  switch (command) {
    case FtpCommand::kList:
      return RunList(session, params);
    case FtpCommand::kDownload:
      return RunDownload(session, params);
    case FtpCommand::kUpload:
      return RunUpload(session, params);
    case FtpCommand::kDelete:
      return RunDelete(session, params);
    case FtpCommand::kRename:
      return RunRename(session, params);
    case FtpCommand::kCreateFolder:
      return RunCreateFolder(session, params);
  }
}

void RunList(FtpSession& session, const FtpParams& params) {
  // An empty param1, or an empty first path, lists kComputerPath.
  std::string path = params.param1.empty() ? std::string() : params.param1.front();
  if (path.empty()) path = kComputerPath;
  if (!SendListBlock(session.Stream(), session.Key(), {path})) return;
  const std::int32_t status = ReceiveInteger(session.Stream());
  // A nonzero status is the server's reply and no listing follows. It becomes the error code as
  // is.
  if (status != 0) {
    session.Results().errorCode = status;
    return;
  }
  auto lines = ReceiveListBlock(session.Stream(), session.Key());
  // A failed receive leaves result empty and errorCode at its default.
  if (!lines) return;
  session.Results().result = std::move(*lines);
  session.Results().errorCode = kTransferDone;
}

void RunRename(FtpSession& session, const FtpParams& params) {
  RunRequest(session, Lines(params.param1, 2), "Error #10.");
}

void RunCreateFolder(FtpSession& session, const FtpParams& params) {
  RunRequest(session, Lines(params.param1, 1), "Error #13.");
}

void RunDelete(FtpSession& session, const FtpParams& params) {
  IByteStream& stream = session.Stream();
  // The order is: the selection, the exceptions, the length of the server's error text, an
  // optional continue question, waiting zeros, a list-built flag, then one record per path until a
  // 0.
  if (!SendListBlock(stream, session.Key(), params.param1)) {
    session.PostLogMessage("Error #10.", kLogRed);
    return;
  }
  if (!SendListBlock(stream, session.Key(), params.fileExceptions)) {
    session.PostLogMessage("Error #14.", kLogRed);
    return;
  }
  const std::int32_t errorsLength = ReceiveInteger(stream);
  // Zero or a negative length means there is no error text and no question.
  if (errorsLength > 0) {
    const auto errors = ReceiveTextBody(stream, session.Key(), errorsLength, kMaxListBlock);
    if (!errors) {
      session.PostLogMessage("Error #11.", kLogRed);
      return;
    }
    // With sendOne set, Yes sends the 1 the server waits for. With logInterruption set, a break
    // while asking is logged.
    if (!session.AskToContinue(*errors, "\r", "ftp_op_continue_operation", true, true)) return;
  }
  session.WaitForServer();
  // WaitForServer consumed the first nonzero integer, so this read is the list-built flag, where 0
  // means the list failed.
  if (ReceiveInteger(stream) == 0) {
    session.PostLogMessage(session.Text("ftp_op_during_build_file_list_errors"), kLogRed);
    return;
  }
  for (;;) {
    // Each record opens with an integer: 0 ends the deletion as done, anything else is followed by
    // a path length.
    if (ReceiveInteger(stream) == 0) {
      session.Results().errorCode = kTransferDone;
      return;
    }
    const std::int32_t pathLength = ReceiveInteger(stream);
    // Cancelling is checked after the length is read but before the body, and ends without a reply
    // to the server.
    if (session.Canceled()) {
      session.Results().errorCode = kTransferCancelled;
      return;
    }
    const auto path = ReceiveTextBody(stream, session.Key(), pathLength, kMaxEntryBlock);
    if (!path) {
      session.PostLogMessage("Error #12.", kLogRed);
      return;
    }
    // The server's result for the path: 0 deleted, 1 not found, 2 not deleted. Other values log
    // nothing.
    switch (ReceiveInteger(stream)) {
      case 0:
        session.PostLogMessage(session.Format("ftp_op_file_directory_deleted", *path), kLogGreen);
        break;
      case 1:
        session.PostLogMessage(session.Format("ftp_op_file_directory_not_found", *path), kLogRed);
        break;
      case 2:
        session.PostLogMessage(session.Format("ftp_op_file_directory_not_deleted", *path), kLogRed);
        break;
      default:
        break;
    }
    // Each record is acknowledged with 1 before the next one is read.
    SendInteger(stream, 1);
  }
}

}  // namespace qrv
