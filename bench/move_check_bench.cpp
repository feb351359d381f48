// What the check before a move's local delete costs: 10,000 files in 100 folders are uploaded
// through the server peer on loopback, then every target folder is listed and each file
// looked up with the size that was sent. Prints both times and the check's share of the
// upload's time.
//
//   build/bench/move_check_bench [--files N] [--folders N]     (default 10000 in 100)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/filetransfer/ftp_command_thread.h"
#include "core/filetransfer/local_files.h"
#include "core/filetransfer/move_checks.h"
#include "file_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Converts a steady-clock duration to fractional seconds, so the upload and check times can be
// divided directly into the share printed at the end.
double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 10'000;
  std::size_t folders = 100;
  // Each flag takes the next argument as its value. An unknown flag, or a flag with no value after
  // it, prints the usage and exits with 2.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      files = static_cast<std::size_t>(std::stoul(argv[++i]));
    } else if (arg == "--folders" && i + 1 < argc) {
      // The folder count is held at least 1 because the file loop below takes i % folders.
      folders = std::max<std::size_t>(1, std::stoul(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--files N] [--folders N]\n", argv[0]);
      return 2;
    }
  }
  const fs::path work = qrv::bench::NewWorkFolder("quorvane-bench-");
  fs::create_directories(work / "root/up");
  const std::string line(1000, 'x');
  // File i goes into folder d(i % folders). With the defaults, f250 lands in d50 and every folder
  // gets 100 files. Each file holds 1,000 'x' followed by its decimal index, so sizes run from
  // 1,001 to 1,005 bytes.
  for (std::size_t i = 0; i < files; ++i) {
    const fs::path file =
        work / "src" / ("d" + std::to_string(i % folders)) / ("f" + std::to_string(i));
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << line << i;
  }

  // The server and the connection get the same session key handle, so both ends encrypt with one
  // key.
  const qrv::SessionKeyHandle key = qrv::SessionKey::Generate(qrv::SessionCipher::kAes256);
  const auto server = qrv::bench::StartFileServer(work / "root", key);

  auto connection = qrv::TQRVConnection::Create(nullptr);
  connection->Edit([&](qrv::ConnectionSettings& settings) {
    settings.PeerHost = "127.0.0.1";
    settings.FPort = server->Port();
  });
  connection->FConnectionID = "{BENCH}";
  connection->SetSecretKey(key);
  qrv::TTextMessages texts;
  qrv::QueuedMainThread mainThread;
  qrv::NoConnections lookup;
  qrv::platform::AnsiCodePage codePage;
  // Questions are answered with kYesToAll so that no prompt holds up the timed upload.
  const qrv::FtpSessionSetup setup{
      texts, mainThread,
      {},    std::chrono::milliseconds(1000),
      {},    [](const qrv::FtpQuestion&) { return qrv::ModalResult::kYesToAll; },
      {}};
  const qrv::FtpThreadEnvironment environment{qrv::RouteEnvironment{lookup, codePage}, setup};

  // The whole src folder is the single selection. BuildFileList turns it into the entry list, and
  // the serialized lines of that list are the upload's input.
  qrv::TQRVFile selected;
  qrv::LoadFileInfo((work / "src").string(), selected);
  std::vector<qrv::TQRVFile> list;
  qrv::BuildFileList({selected}, list);
  std::vector<std::string> lines;
  for (const qrv::TQRVFile& entry : list)
    lines.push_back(qrv::SerializeFile(entry));

  qrv::TFTPCommandThread upload(connection, qrv::FtpCommand::kUpload,
                                {std::move(lines), {work.string(), "C:\\up"}, {}}, environment);
  bool uploaded = false;
  // The terminate callback sets the flag. RunUntil pumps the queued main thread until the flag is
  // set, so the time includes callbacks delivered to the main thread.
  upload.SetOnTerminate([&](qrv::TFTPCommandThread&) { uploaded = true; });
  const auto uploadStart = Clock::now();
  upload.Start();
  mainThread.RunUntil([&] { return uploaded; }, std::chrono::hours(1));
  const double uploadSeconds = Seconds(Clock::now() - uploadStart);
  // The check works from CopiedSources and CopiedTargets, so a failed upload stops the run before
  // any checking.
  if (upload.ErrorCode() != 0 || upload.ErrorCount() != 0) {
    std::fprintf(stderr, "the upload failed: result %d, %d errors\n", upload.ErrorCode(),
                 upload.ErrorCount());
    return 1;
  }

  std::optional<std::size_t> arrived;
  int redLines = 0;
  // Red log lines are only counted. The completion callback keeps just the number of confirmed
  // sources, and setting it ends the wait below.
  qrv::ArrivalCheck check(
      connection, environment, upload.CopiedSources(), upload.CopiedTargets(),
      [&](const std::string&, qrv::LogColor) { ++redLines; },
      [&](std::vector<std::string> sources) { arrived = sources.size(); });
  const auto checkStart = Clock::now();
  check.Start();
  mainThread.RunUntil([&] { return arrived.has_value(); }, std::chrono::hours(1));
  const double checkSeconds = Seconds(Clock::now() - checkStart);
  server->Stop();

  std::printf("%zu files of about 1 KB in %zu folders, on loopback\n", files, check.FolderCount());
  std::printf("upload                  %8.3f s\n", uploadSeconds);
  std::printf("check (list %3zu folders) %8.3f s   %zu of %zu sources confirmed, %d red lines\n",
              check.FolderCount(), checkSeconds, arrived.value_or(0), upload.CopiedSources().size(),
              redLines);
  // For example, an upload of 20 s and a check of 1 s prints 5.0 %.
  std::printf("share of the upload      %7.1f %%\n", 100.0 * checkSeconds / uploadSeconds);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  // The exit code is 0 only if the confirmed count equals the file count. A check that never
  // reported leaves arrived empty, which compares unequal.
  return arrived == files ? 0 : 1;
}
