// A large file download through the callback relay (server peer in callback mode, the
// console's listener relaying the session) against the same download on the direct route,
// as a ratio. Goal: at least 0.8 of the direct route.
//
//   build/bench/callback_relay_bench [--size-mib N] [--rounds N]   (default 128 MiB, 2 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/discovery/callback_listener.h"
#include "core/filetransfer/ftp_command_thread.h"
#include "file_server.h"
#include "sample_data.h"
#include "server/callback_client.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr const char* kServerId = "{BENCH-CALLBACK}";

// Generated once per process and returned on every call; the file server binds this key to
// "{BENCH}", and the entry below has that connection id and the same secret key, so both ends of
// the session share it.
qrv::SessionKeyHandle Key() {
  static const qrv::SessionKeyHandle key = qrv::SessionKey::Generate(qrv::SessionCipher::kAes256);
  return key;
}

// The address book of one entry, accepted automatically when it calls back from loopback.
class OneEntryBook final : public qrv::IConnectionLookup,
                           public qrv::ICallbackBook,
                           public qrv::ICallbackNotices {
 public:
  // The entry must not be null, since every lookup reads its internal id.
  explicit OneEntryBook(std::shared_ptr<qrv::TQRVConnection> entry) : entry_(std::move(entry)) {}
  // Matches only the one entry's internal id; any other id gets nullptr.
  std::shared_ptr<qrv::TQRVConnection> FindByInternalId(const std::string& id) const override {
    return id == entry_->FInternalID ? entry_ : nullptr;
  }
  std::shared_ptr<qrv::TQRVConnection> FindEntry(const std::string& id) override {
    return FindByInternalId(id);
  }
  // Never creates an entry for an announcement, so the run depends on the preset entry whose
  // internal id is kServerId.
  std::shared_ptr<qrv::TQRVConnection> CreateCallbackConnection(
      const qrv::CallbackAnnouncement&) override {
    return nullptr;
  }
  // Nothing displays the book, so change and acceptance notices are dropped.
  void CallbackEntriesChanged() override {}
  void AcceptedAutomatically(const std::string&, const std::string&) override {}

 private:
  std::shared_ptr<qrv::TQRVConnection> entry_;
};

// Times one download of C:\whole.bin into an emptied target, from Start until the terminate
// callback runs on the main thread. Returns wall seconds, or ends the whole process on any error,
// so a failed transfer never counts as a time. The caller's FUseCallbackConnect on the entry picks
// the direct or relayed route.
double Download(const std::shared_ptr<qrv::TQRVConnection>& entry, OneEntryBook& book,
                std::uint16_t callbackPort, const fs::path& target) {
  // Emptying the target first leaves no file from the previous round in it.
  fs::remove_all(target);
  fs::create_directories(target);
  qrv::TTextMessages texts;
  qrv::QueuedMainThread mainThread;
  qrv::platform::AnsiCodePage codePage;
  // Every question is answered yes-to-all, so no prompt can stall the timed run.
  qrv::FtpSessionSetup setup{
      texts, mainThread,
      {},    std::chrono::milliseconds(1000),
      {},    [](const qrv::FtpQuestion&) { return qrv::ModalResult::kYesToAll; },
      {}};
  // The book, the code page and the listener's port go into the route environment together with
  // the session setup.
  qrv::TFTPCommandThread thread(entry, qrv::FtpCommand::kDownload,
                                {{"C:\\whole.bin;0;-1;;0;0"}, {target.string(), "C:\\"}, {}},
                                {qrv::RouteEnvironment{book, codePage, callbackPort}, setup});
  bool ended = false;
  thread.SetOnTerminate([&](qrv::TFTPCommandThread&) { ended = true; });
  const auto start = Clock::now();
  thread.Start();
  // Pumps main-thread work until the terminate callback sets ended, with one hour as the cap; its
  // result is not read, so after a timeout only the error check below decides.
  mainThread.RunUntil([&] { return ended; }, std::chrono::hours(1));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (thread.ErrorCode() != 0 || thread.ErrorCount() != 0) {
    std::fprintf(stderr, "the download failed: result %d, %d errors\n", thread.ErrorCode(),
                 thread.ErrorCount());
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::size_t sizeMiB = 128;
  int rounds = 2;
  // Arguments are read as name and value pairs. An unknown name skips its value, and a last name
  // with no value is ignored. For example, "--size-mib 64 --rounds 0" gives 64 MiB and one round,
  // since rounds are clamped to at least 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--size-mib") sizeMiB = std::strtoul(argv[i + 1], nullptr, 10);
    if (arg == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  // NewWorkFolder only names the folder; create_directories makes it along with root.
  const fs::path work = qrv::bench::NewWorkFolder("quorvane-relay-bench-");
  fs::create_directories(work / "root");
  const std::vector<std::uint8_t> data = qrv::bench::MixedFileSet(sizeMiB * kMiB);
  std::ofstream(work / "root/whole.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));

  // The server serves the root folder on loopback, on a port it chooses.
  const auto server = qrv::bench::StartFileServer(work / "root", Key());

  // The entry's internal id is the id the callback client announces, so the listener finds it
  // through the book; its host and port are the server's direct address.
  auto entry = qrv::TQRVConnection::Create(nullptr);
  entry->FInternalID = kServerId;
  entry->Edit([&](qrv::ConnectionSettings& settings) {
    settings.PeerHost = "127.0.0.1";
    settings.FPort = server->Port();
  });
  entry->FConnectionID = "{BENCH}";
  entry->Edit([&](qrv::ConnectionSettings& settings) { settings.FAllowCallback = true; });
  entry->SetSecretKey(Key());
  OneEntryBook book(entry);

  qrv::CallbackListenerOptions listenerOptions;
  listenerOptions.bindAddress = "127.0.0.1";
  // Port 0 lets the system choose; listener.Port() reads it back for the callback client and for
  // every download.
  listenerOptions.port = 0;
  qrv::CallbackListener listener(listenerOptions, book, book);
  listener.StartCallback();
  qrv::server::CallbackClient callback(*server, "127.0.0.1", listener.Port(), kServerId, {"bench"});
  callback.Start();
  // No download is timed until the server has called back, waiting at most 30 s.
  if (!listener.WaitForServer(kServerId, std::chrono::seconds(30))) {
    std::fprintf(stderr, "the server did not connect back\n");
    return 1;
  }

  // Alternating rounds, the best of each, so a busy moment of the machine hurts both alike.
  double direct = 1e9, relayed = 1e9;
  // Each round times direct then relayed into the same folder, and min keeps each route's best
  // time.
  for (int round = 0; round < rounds; ++round) {
    entry->FUseCallbackConnect = false;
    direct = std::min(direct, Download(entry, book, listener.Port(), work / "down"));
    entry->FUseCallbackConnect = true;
    relayed = std::min(relayed, Download(entry, book, listener.Port(), work / "down"));
  }
  // Shutdown runs callback client, listener, then server, and the work folder is removed last.
  callback.Stop();
  listener.StopCallback();
  server->Stop();
  fs::remove_all(work);

  // Rates are in MB (1e6 bytes) per second. The ratio is direct time over relayed time, which
  // equals relayed rate over direct rate for the same bytes: 2.0 s direct and 2.5 s relayed give
  // 0.80, exactly the goal.
  const double bytes = static_cast<double>(data.size());
  std::printf("download of one %zu MiB file, best of %d rounds\n", sizeMiB, rounds);
  std::printf("  direct route     %8.1f MB/s  (%.2f s)\n", bytes / direct / 1e6, direct);
  std::printf("  callback relay   %8.1f MB/s  (%.2f s)\n", bytes / relayed / 1e6, relayed);
  std::printf("  ratio relay / direct: %.2f (goal 0.80)\n", direct / relayed);
  return 0;
}
