// The server side of a delete: expand the chosen entries (each folder's contents before the
// folder), leave alone every path of the exception list and the folders that hold one, and
// report each deletion.
#include <filesystem>
#include <set>

#include "core/base/error.h"
#include "core/filetransfer/ftp_codec.h"
#include "core/filetransfer/remote_path.h"
#include "core/wire/wire_units.h"
#include "server/filetransfer/ftp_serve.h"

namespace qrv::server {
namespace {

namespace fs = std::filesystem;

// The outcomes the console logs.
constexpr std::int32_t kDeleted = 0;
constexpr std::int32_t kNotFound = 1;
constexpr std::int32_t kNotDeleted = 2;

struct Doomed {
  std::string remote;
  fs::path local;
  bool folder = false;
};

class Delete {
 public:
  explicit Delete(FtpServeContext& context) : context_(context), keepAlive_(context.stream) {}

  std::string Run() {
    const auto items = ReceiveListBlock(context_.stream, context_.key);
    const auto exceptions = ReceiveListBlock(context_.stream, context_.key);
    if (!items || !exceptions) return "the request did not decrypt";
    exceptions_ = *exceptions;
    std::string errors;
    std::vector<std::pair<TQRVFile, fs::path>> chosen;
    for (const std::string& line : *items) {
      const auto entry = UnserializeFile(line);
      const auto local = entry ? context_.files.Resolve(entry->FFileName) : std::nullopt;
      std::optional<TQRVFile> described;
      if (local && *local != context_.files.LocalRoot())
        described = context_.files.Describe(*local);
      if (!described) {
        errors += "Not found: " + (entry ? entry->FFileName : line) + "\r";
        continue;
      }
      chosen.emplace_back(*described, *local);
    }
    if (!SendErrorsAndWait(context_, errors)) return "the key cannot encrypt";
    for (const auto& [entry, local] : chosen)
      Add(entry.FFileName, local, entry.IsFolder());
    SendInteger(context_.stream, 1);  // the list is built
    SendInteger(context_.stream, 1);
    int deleted = 0;
    for (const Doomed& item : list_) {
      std::error_code error;
      std::int32_t outcome = kNotDeleted;
      if (!fs::exists(fs::symlink_status(item.local, error))) {
        outcome = kNotFound;
      } else if (fs::remove(item.local, error)) {  // a folder only when it is empty
        outcome = kDeleted;
        ++deleted;
      }
      SendInteger(context_.stream, 1);
      if (!SendTextBlock(context_.stream, context_.key, item.remote)) return "cannot encrypt";
      SendInteger(context_.stream, outcome);
      ReceiveInteger(context_.stream);  // the console's acknowledgement
    }
    SendInteger(context_.stream, 0);
    return std::to_string(deleted) + " of " + std::to_string(list_.size()) + " deleted";
  }

 private:
  bool Excepted(const std::string& remote) const {
    for (const std::string& path : exceptions_) {
      if (path.size() == remote.size() && StartsWithFolder(path, remote)) return true;
    }
    return false;
  }

  bool HoldsException(const std::string& folder) const {
    const std::string prefix = WithTrailingDelimiter(folder, context_.files.Delimiter());
    for (const std::string& path : exceptions_) {
      if (StartsWithFolder(path, prefix)) return true;
    }
    return false;
  }

  void Add(const std::string& remote, const fs::path& local, bool folder) {
    keepAlive_.Tick();
    // An item chosen twice (a file and the folder that holds it) is deleted once.
    if (Excepted(remote) || !seen_.insert(local).second) return;
    if (!folder) {
      list_.push_back({remote, local, false});
      return;
    }
    std::error_code error;
    // A link to a folder goes as the link itself: what it leads to is not walked.
    if (!fs::is_symlink(local, error)) {
      if (const auto entries = context_.files.List(local)) {
        for (const TQRVFile& child : *entries) {
          const auto childLocal = context_.files.Resolve(child.FFileName);
          if (childLocal) Add(child.FFileName, *childLocal, child.IsFolder());
        }
      }
    }
    if (!HoldsException(remote)) list_.push_back({remote, local, true});
  }

  FtpServeContext& context_;
  KeepAlive keepAlive_;
  std::vector<std::string> exceptions_;
  std::vector<Doomed> list_;
  std::set<fs::path> seen_;
};

}  // namespace

std::string ServeDelete(FtpServeContext& context) {
  return Delete(context).Run();
}

}  // namespace qrv::server
