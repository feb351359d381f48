// Deleting local files and folders, and the checks a local selection goes through first.
#include "core/filetransfer/local_delete.h"

#include <filesystem>

#include "core/filetransfer/remote_path.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;

// Whether this system's file names ignore case. Where they do not, "A.txt" and "a.txt" are
// two files, and what is kept or was copied must be named exactly.
#ifdef _WIN32
constexpr bool kNamesIgnoreCase = true;
#else
// Here names are compared byte for byte.
constexpr bool kNamesIgnoreCase = false;
#endif

// A path as this system tells paths apart.
std::string PathKey(std::string text) {
  if (!kNamesIgnoreCase) return text;
  for (char& c : text) {
    // Only ASCII A–Z is folded; other bytes, including non-ASCII ones, are left unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Paths differing only in case collapse into one key where case is ignored.
std::set<std::string> PathKeys(const std::vector<std::string>& paths) {
  std::set<std::string> keys;
  for (const std::string& path : paths)
    keys.insert(PathKey(path));
  return keys;
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind(kLocalDelimiter);
  // For a<d>b<d>c, where <d> is kLocalDelimiter, this returns a<d>b<d>, keeping the delimiter. A
  // path without one gives an empty string.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is gone still exists. A failed
  // status reads as not existing.
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

std::vector<TQRVFile> ParseEntries(const std::vector<std::string>& lines) {
  std::vector<TQRVFile> entries;
  for (const std::string& line : lines) {
    // Lines that do not unserialize are skipped silently.
    if (auto entry = UnserializeFile(line)) entries.push_back(std::move(*entry));
  }
  return entries;
}

std::vector<TQRVFile> CheckLocalSelection(const std::vector<TQRVFile>& selection,
                                          const TTextMessages& texts, std::string& errorText) {
  std::vector<TQRVFile> present;
  for (const TQRVFile& entry : selection) {
    std::error_code error;
    if (entry.IsFolder()) {
      // is_directory follows links, so a link to a folder passes here. Entries that are neither
      // file nor folder are neither kept nor reported.
      if (fs::is_directory(fs::path(entry.FFileName), error)) {
        present.push_back(entry);
      } else {
        // Each message is prefixed with CR, so a non-empty errorText starts with CR.
        errorText += "\r" + texts.Format("ftp_op_directory_not_found", entry.FFileName);
      }
    } else if (entry.IsFile()) {
      if (Exists(entry.FFileName)) {
        present.push_back(entry);
      } else {
        errorText += "\r" + texts.Format("ftp_op_file_not_found", entry.FFileName);
      }
    }
  }
  return present;
}

LocalDeleteOutcome DeleteLocalFiles(const LocalDeleteRequest& request, const TTextMessages& texts,
                                    const LocalDeleteCallbacks& callbacks) {
  const auto log = [&](const std::string& text, LogColor color) {
    if (callbacks.log) callbacks.log(text, color);
  };
  const auto message = [&](MessageKind kind, const std::string& key) {
    if (callbacks.message) callbacks.message(kind, texts.Text(key));
  };
  const std::vector<TQRVFile> parsed = ParseEntries(request.items);
  if (parsed.empty()) {
    message(MessageKind::kInformation, "ftp_op_cannot_find_files_to_continue");
    return LocalDeleteOutcome::kNothingToDo;
  }
  std::string errorText;
  const std::vector<TQRVFile> selection = CheckLocalSelection(parsed, texts, errorText);
  if (!errorText.empty()) {
    const FtpQuestion question{texts.Text("ftp_op_some_errors_occurred_while_operation") + "\r" +
                                   errorText + "\r\r" + texts.Text("ftp_op_continue_deleting"),
                               QuestionButtons::kYesNo};
    // With no question handler, or any answer but Yes, nothing is deleted.
    if (!callbacks.question || callbacks.question(question) != ModalResult::kYes) {
      return LocalDeleteOutcome::kDeclined;
    }
  }
  std::vector<TQRVFile> list;
  // When the list cannot be built, a warning is shown and nothing is deleted.
  if (!BuildFileList(selection, list, callbacks.visited)) {
    message(MessageKind::kWarning, "ftp_op_unable_to_build_file_list");
    return LocalDeleteOutcome::kNothingToDo;
  }

  const std::set<std::string> exceptions = PathKeys(request.exceptions);
  std::optional<std::set<std::string>> copied;
  // With onlyCopied given, only files named in it may be deleted. Without it, every file not in
  // the exceptions may be.
  if (request.onlyCopied) {
    std::vector<std::string> paths;
    for (const TQRVFile& entry : ParseEntries(*request.onlyCopied))
      paths.push_back(entry.FFileName);
    copied = PathKeys(paths);
  }
  std::set<std::string> keptFolders;
  const auto keep = [&](const std::string& path) {
    // Every folder up from the kept file stays: none of them can be emptied.
    for (std::string folder = Folder(path); !folder.empty();
         folder = Folder(folder.substr(0, folder.size() - 1))) {
      // The walk stops at the first folder already in the set, since its parents went in with it.
      // Keeping a<d>b<d>c.txt inserts a<d>b<d>, then a<d>.
      if (!keptFolders.insert(PathKey(folder)).second) break;
    }
  };

  // The walk is backwards because remove() only deletes empty folders: a folder listed before its
  // contents is reached after them.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const std::string& path = it->FFileName;
    std::error_code error;
    if (it->IsFile()) {
      const std::string key = PathKey(path);
      // A kept file is skipped without a log line, and its parent folders are marked so they are
      // not removed.
      if (exceptions.count(key) != 0 || (copied && copied->count(key) == 0)) {
        keep(path);
      } else if (!Exists(path)) {
        log(texts.Format("ftp_op_file_not_found", path), kLogRed);
      } else if (fs::remove(fs::path(path), error)) {
        log(texts.Format("ftp_op_file_was_deleted", path), kLogGreen);
      } else {
        log(texts.Format("ftp_op_file_was_not_deleted", path), kLogRed);
      }
    } else if (it->IsFolder()) {
      // The trailing delimiter is added because the keys made by keep come from Folder and end
      // with one.
      const std::string folder = WithTrailingDelimiter(path, kLocalDelimiter);
      if (keptFolders.count(PathKey(folder)) != 0) continue;
      // A link to a folder was never entered, so what it leads to was not walked: it stays.
      if (fs::is_symlink(fs::path(path), error)) {
        // keep marks the link's parent folders as kept, since the link itself is never removed.
        keep(path);
        continue;
      }
      if (!Exists(path)) {
        log(texts.Format("ftp_op_directory_not_found", path), kLogRed);
      } else if (fs::is_directory(fs::path(path), error) && fs::remove(fs::path(path), error)) {
        // remove() on a folder is rmdir: it fails, deleting nothing, unless the folder is empty.
        log(texts.Format("ftp_op_directory_was_deleted", path), kLogNavy);
      } else {
        log(texts.Format("ftp_op_directory_was_not_deleted", path), kLogRed);
      }
    }
  }
  // kDeleted is returned even when some removals failed; those show only in the log.
  return LocalDeleteOutcome::kDeleted;
}

}  // namespace qrv
