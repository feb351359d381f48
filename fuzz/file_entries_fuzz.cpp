// A server's file lists: any bytes read as a list block's text, every line read as a file
// entry and its path mapped below a download's folders. Nothing may fail; an entry that
// reads must read back the same after writing; a mapped path must stay below the local
// folder and hold no ".." segment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/filetransfer/file_entry.h"
#include "core/filetransfer/ftp_codec.h"
#include "core/filetransfer/remote_path.h"

namespace {

constexpr std::string_view kLocalFolder = "/home/user/downloads/";

void CheckMapped(const std::string& remote, std::string_view remoteFolder) {
  const auto local = qrv::MapRemoteToLocal(remote, remoteFolder, kLocalFolder);
  if (!local) return;
  if (local->compare(0, kLocalFolder.size(), kLocalFolder) != 0) std::abort();
  const std::string rest = "/" + local->substr(kLocalFolder.size()) + "/";
  if (rest.find("/../") != std::string::npos || rest.find('\\') != std::string::npos ||
      rest.find('\0') != std::string::npos) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = qrv::ReadTextList({data, size});
  if (!lines) return 0;
  for (const std::string& line : *lines) {
    const auto entry = qrv::UnserializeFile(line);
    if (!entry) continue;
    const std::string text = qrv::SerializeFile(*entry);
    const auto again = qrv::UnserializeFile(text);
    if (!again || again->FFileName != entry->FFileName || again->FSize != entry->FSize ||
        again->FItemType != entry->FItemType || again->FAttr != entry->FAttr ||
        qrv::SerializeFile(*again) != text) {
      std::abort();
    }
    CheckMapped(entry->FFileName, "C:\\src\\");
    CheckMapped(entry->FFileName, "/srv/data/");
    CheckMapped(entry->FFileName, "");
    (void)entry->FModifDate.ToTimePoint();
  }
  return 0;
}
