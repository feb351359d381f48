// The local delete of the copy engine: a selection of local files and folders, expanded and
// deleted from its last entry to its first, so that every folder is empty when its turn
// comes. It is the whole of a local delete and the second half of a move to the server.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/filetransfer/ftp_question.h"
#include "core/filetransfer/local_files.h"
#include "core/filetransfer/status_message.h"
#include "core/lang/text_messages.h"

namespace qrv {

enum class MessageKind { kInformation, kWarning };

// How the delete reaches its owner; all run on the calling thread.
struct LocalDeleteCallbacks {
  std::function<void(const std::string& text, LogColor color)> log;
  FtpQuestionHandler question;  // without one the answer is No
  std::function<void(MessageKind kind, const std::string& text)> message;
  CollectCallback visited;  // each path the expansion meets
};

struct LocalDeleteRequest {
  std::vector<std::string> items;  // text forms of the selected local entries
  // Files never to delete; their folders stay too. Paths here and in onlyCopied are compared
  // as the system tells file names apart: exactly, unless its names ignore case.
  std::vector<std::string> exceptions;
  // For a move: the text forms of the sources that reached the server whole. Only these
  // files are deleted; every other file stays, with the folders that hold it.
  std::optional<std::vector<std::string>> onlyCopied;
};

enum class LocalDeleteOutcome {
  kDeleted,      // the list was walked (single files may have failed; they were logged)
  kNothingToDo,  // nothing of the selection exists, or the expansion was empty
  kDeclined,     // the user chose not to go on after missing entries
};

LocalDeleteOutcome DeleteLocalFiles(const LocalDeleteRequest& request, const TTextMessages& texts,
                                    const LocalDeleteCallbacks& callbacks);

// The entries of the selection that exist: folders that are folders, files that exist. The
// missing ones add CR and "ftp_op_directory_not_found" or "ftp_op_file_not_found" to the
// error text; entries of other kinds are dropped without a word.
std::vector<TQRVFile> CheckLocalSelection(const std::vector<TQRVFile>& selection,
                                          const TTextMessages& texts, std::string& errorText);

std::vector<TQRVFile> ParseEntries(const std::vector<std::string>& lines);

}  // namespace qrv
