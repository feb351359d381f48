// "get", "put", "mv-get", "mv-put" and "rm": copies, moves and deletes through the copy
// engine, with its log on the terminal and a progress line.
#include <filesystem>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/files/cli_transfer.h"
#include "cli/files/file_commands.h"
#include "core/filetransfer/local_files.h"
#include "core/filetransfer/remote_path.h"

namespace qrv::cli {
namespace {

namespace fs = std::filesystem;

// Returns the folder part with its trailing delimiter: "C:\Data\a.txt" gives "C:\Data\";
// "/srv/dir/" is trimmed to "/srv/dir" and gives "/srv/"; a path without a delimiter gives "".
std::string FolderOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsPathDelimiter(trimmed.back()))
    trimmed.pop_back();
  const std::size_t last = trimmed.find_last_of("\\/");
  return last == std::string::npos ? std::string() : trimmed.substr(0, last + 1);
}

// The one folder every path is in; UsageError when they are in several.
std::string CommonFolder(const std::vector<std::string>& paths, std::string_view what) {
  // Precondition: paths is not empty; Run guarantees at least one source. A path is in the same
  // folder only when its folder has the first path's length and StartsWithFolder accepts it.
  const std::string folder = FolderOf(paths.front());
  for (const std::string& path : paths) {
    const std::string other = FolderOf(path);
    if (other.size() != folder.size() || !StartsWithFolder(other, folder)) {
      throw UsageError("every " + std::string(what) + " must be in one folder");
    }
  }
  return folder;
}

// A local path as the engine writes them: absolute, without "." or "..", no trailing "/".
std::string LocalPath(const std::string& text) {
  // fs::absolute resolves against the current directory and lexically_normal drops "." and ".."
  // without touching the disk: "docs/./a/.." from /home/u gives "/home/u/docs/", then
  // "/home/u/docs".
  std::string path = fs::absolute(fs::path(text)).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// Decides how the positional words split into sources and target, and which side is checked before
// the copy.
enum class Direction { kGet, kPut, kRemove };

struct TransferKind {
  std::string_view name;
  std::string_view synopsis;
  std::string_view summary;
  Direction direction;
  CopyAction action;
};

// The Make functions below take these rows by index, so the order of the rows must match them.
constexpr TransferKind kKinds[] = {
    {"get", "ENTRY REMOTE... LOCALDIR [OPTIONS]", "copy files and folders from the server",
     Direction::kGet, CopyAction::kDownload},
    {"put", "ENTRY LOCAL... REMOTEDIR [OPTIONS]", "copy files and folders to the server",
     Direction::kPut, CopyAction::kUpload},
    {"mv-get", "ENTRY REMOTE... LOCALDIR [OPTIONS]",
     "move files and folders from the server (the sources that arrived are deleted)",
     Direction::kGet, CopyAction::kMoveFromRemote},
    {"mv-put", "ENTRY LOCAL... REMOTEDIR [OPTIONS]",
     "move files and folders to the server (the sources that arrived are deleted)", Direction::kPut,
     CopyAction::kMoveToRemote},
    {"rm", "ENTRY REMOTE... [OPTIONS]", "delete files and folders on the server",
     Direction::kRemove, CopyAction::kDeleteRemote},
};

class TransferCommand final : public Command {
 public:
  explicit TransferCommand(const TransferKind& kind) : kind_(kind) {}

  std::string_view Name() const override { return kind_.name; }
  std::string_view Synopsis() const override { return kind_.synopsis; }
  std::string_view Summary() const override { return kind_.summary; }
  std::string_view Details() const override {
    return "REMOTE and REMOTEDIR are in the server's syntax (C:\\Data\\a.txt or /srv/a.txt);\n"
           "the REMOTE or LOCAL paths of one command are in one folder.\n"
           "  --password PW             the logon password (default: the saved one); \"-\" reads\n"
           "                            one line from standard input\n"
           "  --password-file FILE      read the password from the first line of FILE\n"
           "  --overwrite ask|all|none  an existing target: ask on the terminal (default),\n"
           "                            replace every one, or keep every one\n"
           "  --on-error continue|abort after errors found before the copying: go on without\n"
           "                            what failed, or stop (default)\n"
           "Exit status 1 when anything was not done (the log says what).\n"
           "Ctrl+C cancels (exit status 1); a second Ctrl+C ends the session at once.\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kFileOptions);
    const std::vector<std::string>& words = parsed.Positionals();
    // get and put need ENTRY, at least one source and a target folder; rm has no target, so ENTRY
    // and one source are enough.
    const std::size_t least = kind_.direction == Direction::kRemove ? 2 : 3;
    if (words.size() < least) throw UsageError("expected " + std::string(kind_.synopsis));
    // The sources are the words between ENTRY and the target; for rm, every word after ENTRY. "get
    // E /a /b out" gives {"/a", "/b"}.
    const std::vector<std::string> sources(
        words.begin() + 1, kind_.direction == Direction::kRemove ? words.end() : words.end() - 1);
    std::vector<std::string> items;
    std::vector<std::string> param;
    std::optional<CliTransfer> transfer;
    switch (kind_.direction) {
      case Direction::kGet: {
        // The common folder and the local target are checked before the CliTransfer is built, so
        // these usage and folder errors are reported first.
        const std::string remoteFolder = CommonFolder(sources, "REMOTE");
        const std::string localFolder = LocalPath(words.back());
        if (!fs::is_directory(localFolder)) {
          throw CliError(ExitStatus::kFailed,
                         "\"" + Printable(words.back()) + "\" is not a folder");
        }
        transfer.emplace(context, parsed, words[0]);
        // RemoteEntries looks the sources up on the server; each entry is serialized into the form
        // the copy engine takes as an item.
        for (const TQRVFile& entry : transfer->RemoteEntries(sources))
          items.push_back(SerializeFile(entry));
        // The engine parameters are the local folder first, then the remote one, in both the get
        // and the put case.
        param = {localFolder, remoteFolder};
        break;
      }
      case Direction::kPut: {
        // Sources are made absolute first, so CommonFolder compares the paths in the engine's own
        // form; a source LoadFileInfo cannot read is reported as the word that was typed.
        std::vector<std::string> locals;
        for (const std::string& source : sources)
          locals.push_back(LocalPath(source));
        const std::string localFolder = CommonFolder(locals, "LOCAL");
        for (std::size_t i = 0; i < locals.size(); ++i) {
          TQRVFile entry;
          if (!LoadFileInfo(locals[i], entry)) {
            throw CliError(ExitStatus::kFailed, "\"" + Printable(sources[i]) + "\" does not exist");
          }
          items.push_back(SerializeFile(entry));
        }
        transfer.emplace(context, parsed, words[0]);
        // The remote target folder is passed as typed, in the server's syntax.
        param = {localFolder, words.back()};
        break;
      }
      case Direction::kRemove:
        transfer.emplace(context, parsed, words[0]);
        for (const TQRVFile& entry : transfer->RemoteEntries(sources))
          items.push_back(SerializeFile(entry));
        // The only parameter for rm is the folder of the first source; this case makes no
        // CommonFolder call.
        param = {FolderOf(sources.front())};
        break;
    }
    // Every case emplaces transfer before it breaks, so it is set here; Report turns the copy
    // summary into the command's exit status.
    const CopySummary summary = transfer->RunCopy(kind_.action, std::move(items), std::move(param));
    return transfer->Report(kind_.name, summary);
  }

 private:
  const TransferKind& kind_;
};

}  // namespace

std::unique_ptr<Command> MakeGetCommand() {
  return std::make_unique<TransferCommand>(kKinds[0]);
}
std::unique_ptr<Command> MakePutCommand() {
  return std::make_unique<TransferCommand>(kKinds[1]);
}
std::unique_ptr<Command> MakeMoveGetCommand() {
  return std::make_unique<TransferCommand>(kKinds[2]);
}
std::unique_ptr<Command> MakeMovePutCommand() {
  return std::make_unique<TransferCommand>(kKinds[3]);
}
std::unique_ptr<Command> MakeRmCommand() {
  return std::make_unique<TransferCommand>(kKinds[4]);
}

}  // namespace qrv::cli
