// Upload and download of a set of mixed files through the server peer on loopback, as MB/s
// and as a ratio to the one-core limit of the packed-block pipeline (libdeflate level 1 and
// AES-256 both ways) measured on the same data in the same run; a resume of an unchanged
// file as a ratio to MD5 throughput; and, when OpenSSH's sshd is already installed, scp over
// loopback beside them. Goals: 0.9 of the one-core limit, 0.8 of MD5.
//
//   build/bench/file_transfer_bench [--size-mib N] [--no-scp]     (default 1024 MiB)
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/error.h"
#include "core/filetransfer/ftp_command_thread.h"
#include "core/filetransfer/local_files.h"
#include "core/platform/child_process.h"
#include "core/platform/tcp_socket.h"
#include "core/wire/packed_block.h"
#include "file_server.h"
#include "sample_data.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using qrv::ByteBuffer;

constexpr std::size_t kMiB = 1024 * 1024;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The files: a few large ones, more of middle size and many small ones, in folders; every
// byte from the mixed sample data (text, machine code, already compressed).
std::vector<std::uint8_t> MakeFiles(const fs::path& folder, std::size_t totalBytes) {
  // The data is cut into files following a repeating cycle of six sizes, and the last file is cut
  // short to what is left. File i goes to folder d(i mod 7). For example, 100 MiB gives f0 64 MiB,
  // f1 8 MiB, f2 1 MiB, f3 200 KiB, f4 16 KiB, f5 3000 bytes and f6 the rest, 28,087,368 bytes, in
  // d6. The whole buffer is returned, so the limits and the byte total come from the same data.
  const std::vector<std::uint8_t> data = qrv::bench::MixedFileSet(totalBytes);
  const std::size_t sizes[] = {64 * kMiB, 8 * kMiB, 1 * kMiB, 200 * 1024, 16 * 1024, 3000};
  std::size_t offset = 0;
  for (int i = 0; offset < data.size(); ++i) {
    const std::size_t size = std::min(sizes[i % std::size(sizes)], data.size() - offset);
    const fs::path file = folder / ("d" + std::to_string(i % 7)) / ("f" + std::to_string(i));
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data() + offset),
               static_cast<std::streamsize>(size));
    offset += size;
  }
  return data;
}

// The same key serves the file server's binding and the console record's secret key.
qrv::SessionKeyHandle Key() {
  static const qrv::SessionKeyHandle key = qrv::SessionKey::Generate(qrv::SessionCipher::kAes256);
  return key;
}

// One-core rates on this run's data. Pipeline is always at most pack, since it divides the same
// bytes by pack plus unpack time.
struct Limits {
  double pipeline = 0;  // bytes/s: pack and unpack of every chunk on one core
  double pack = 0;      // bytes/s: pack alone
  double md5 = 0;       // bytes/s
};

// Only the pack, unpack and MD5 calls are timed, and the loop around them is left out of the
// measurement.
Limits MeasureLimits(const std::vector<std::uint8_t>& data) {
  Limits limits;
  ByteBuffer block, plain;
  Clock::duration packTime{}, unpackTime{}, md5Time{};
  // The last chunk is shorter when the data size is not a multiple of kChunkSize.
  for (std::size_t offset = 0; offset < data.size(); offset += qrv::kChunkSize) {
    const std::span chunk(data.data() + offset, std::min(qrv::kChunkSize, data.size() - offset));
    const auto start = Clock::now();
    qrv::PackBlock(Key(), chunk, block);
    const auto packed = Clock::now();
    // Each packed block is unpacked right away into plain, with kChunkSize passed as the last
    // argument.
    qrv::UnpackBlock(Key(), block, plain, qrv::kChunkSize);
    unpackTime += Clock::now() - packed;
    packTime += packed - start;
  }
  // MD5 runs in its own pass over pieces of kChunkSizeAfterSkip bytes.
  for (std::size_t offset = 0; offset < data.size(); offset += qrv::kChunkSizeAfterSkip) {
    const auto start = Clock::now();
    qrv::ComputeMd5(
        {data.data() + offset, std::min(qrv::kChunkSizeAfterSkip, data.size() - offset)});
    md5Time += Clock::now() - start;
  }
  const auto bytes = static_cast<double>(data.size());
  limits.pipeline = bytes / Seconds(packTime + unpackTime);
  limits.pack = bytes / Seconds(packTime);
  limits.md5 = bytes / Seconds(md5Time);
  return limits;
}

// The console side: one record, a main thread, and a command run to its end.
class Console {
 public:
  // The record addresses the server on loopback as "{BENCH}" with the shared key, which is the
  // binding StartFileServer makes.
  explicit Console(std::uint16_t port) {
    connection_->Edit([&](qrv::ConnectionSettings& settings) {
      settings.PeerHost = "127.0.0.1";
      settings.FPort = port;
    });
    connection_->FConnectionID = "{BENCH}";
    connection_->SetSecretKey(Key());
  }

  struct Timing {
    double seconds = 0;
    double cores = 0;  // processor time of the whole process over the wall time
  };

  // Builds a command thread for the record, starts it and pumps the main thread until its
  // terminate callback runs. It ends the process on any error. std::clock counts processor time of
  // every thread in this process, including the in-process server, so cores of 2.5 means two and a
  // half cores were busy on average.
  Timing Run(qrv::FtpCommand command, qrv::FtpParams params) {
    qrv::FtpSessionSetup setup{
        texts_, mainThread_,
        {},     std::chrono::milliseconds(1000),
        {},     [](const qrv::FtpQuestion&) { return qrv::ModalResult::kYesToAll; },
        {}};
    qrv::TFTPCommandThread thread(connection_, command, std::move(params),
                                  {qrv::RouteEnvironment{lookup_, codePage_}, setup});
    bool ended = false;
    thread.SetOnTerminate([&](qrv::TFTPCommandThread&) { ended = true; });
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    thread.Start();
    // One hour is the cap on waiting for the end.
    mainThread_.RunUntil([&] { return ended; }, std::chrono::hours(1));
    const double seconds = Seconds(Clock::now() - start);
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (thread.ErrorCode() != 0 || thread.ErrorCount() != 0) {
      std::fprintf(stderr, "the transfer failed: result %d, %d errors\n", thread.ErrorCode(),
                   thread.ErrorCount());
      std::exit(1);
    }
    return {seconds, cpu / seconds};
  }

 private:
  qrv::TTextMessages texts_;
  qrv::QueuedMainThread mainThread_;
  qrv::NoConnections lookup_;
  qrv::platform::AnsiCodePage codePage_;
  std::shared_ptr<qrv::TQRVConnection> connection_ = qrv::TQRVConnection::Create(nullptr);
};

// Loads the folder's own info and expands it with BuildFileList into every entry below it,
// serialised one per line, which are the upload's items.
std::vector<std::string> Expanded(const std::string& folder) {
  qrv::TQRVFile selected;
  qrv::LoadFileInfo(folder, selected);
  std::vector<qrv::TQRVFile> list;
  qrv::BuildFileList({selected}, list);
  std::vector<std::string> lines;
  for (const qrv::TQRVFile& entry : list)
    lines.push_back(qrv::SerializeFile(entry));
  return lines;
}

// Tries each PATH element and then the sbin folders, returning the first regular file with that
// name. An empty element yields just the bare name, whose parent path is empty, so it is skipped.
// A missing ':' makes find return npos, which min turns into the string's end, so the last element
// is tried too.
std::optional<std::string> FindProgram(const std::string& name) {
  // An unset PATH counts as empty, so only the sbin folders are searched.
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/local/sbin";
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const fs::path candidate = fs::path(path.substr(start, end - start)) / name;
    std::error_code error;
    if (!candidate.parent_path().empty() && fs::is_regular_file(candidate, error)) {
      return candidate.string();
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Starts the program and returns its exit status once it ends.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  qrv::platform::ChildProcess child;
  child.Start(program, arguments);
  return child.Wait();
}

// scp of the source folder over loopback into a file tree, through an sshd of our own: its
// own port on 127.0.0.1, throw-away keys in the work folder, stopped by its process id.
std::optional<double> ScpSeconds(const fs::path& work, const fs::path& source) {
  // Returns nullopt if any tool is missing, key generation fails, sshd never accepts, or scp exits
  // nonzero; the caller then prints the skip notice.
  const auto sshd = FindProgram("sshd");
  const auto scp = FindProgram("scp");
  const auto keygen = FindProgram("ssh-keygen");
  if (!sshd || !scp || !keygen) return std::nullopt;
  const fs::path dir = work / "ssh";
  fs::create_directories(dir);
  for (const char* key : {"host_key", "user_key"}) {
    // Quiet Ed25519 keys with an empty passphrase, so neither sshd nor scp asks for one.
    if (RunProgram(*keygen, {"-q", "-t", "ed25519", "-N", "", "-f", (dir / key).string()}) != 0) {
      return std::nullopt;
    }
  }
  // The user key's public half becomes the only authorized key, so scp logs on with -i user_key
  // and no password.
  fs::copy_file(dir / "user_key.pub", dir / "authorized_keys");
  std::uint16_t port = 0;
  {
    qrv::platform::TcpListener probe;
    probe.Listen("127.0.0.1", 0);
    port = probe.Port();
  }
  std::ofstream(dir / "sshd_config")
      << "ListenAddress 127.0.0.1\nPort " << port << "\nHostKey " << (dir / "host_key").string()
      << "\nAuthorizedKeysFile " << (dir / "authorized_keys").string() << "\nPidFile "
      << (dir / "sshd.pid").string() << "\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n";
  qrv::platform::ChildProcess daemon;
  // -D keeps sshd in the foreground as this child process, and -e sends its log to standard error.
  daemon.Start(*sshd, {"-D", "-e", "-f", (dir / "sshd_config").string()});
  // Wait until it accepts connections (it says nothing on standard output).
  bool ready = false;
  // Up to 200 connect attempts, each with a 100 ms timeout and a 50 ms sleep after a failure, so
  // about 30 s at most. It stops early if sshd exits.
  for (int attempt = 0; attempt < 200 && !ready && daemon.IsRunning(); ++attempt) {
    try {
      qrv::TcpStream probe;
      probe.SetConnectTimeout(std::chrono::milliseconds(100));
      probe.Connect("127.0.0.1", port);
      ready = true;
    } catch (const qrv::Error&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::optional<double> seconds;
  if (ready) {
    const fs::path target = work / "scp-copy";
    fs::create_directories(target);
    const auto start = Clock::now();
    // The host key is neither recorded nor checked, and batch mode keeps scp from prompting. The
    // timed span includes starting scp and its logon.
    const int code =
        RunProgram(*scp, {"-q", "-r", "-P", std::to_string(port), "-i", (dir / "user_key").string(),
                          "-o", "UserKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=no",
                          "-o", "BatchMode=yes", source.string(), "127.0.0.1:" + target.string()});
    // A nonzero exit leaves seconds empty, which counts as skipped.
    if (code == 0) seconds = Seconds(Clock::now() - start);
  }
  daemon.Terminate();  // by its process id, the one this program started
  return seconds;
}

void PrintRate(const char* what, double bytes, Console::Timing timing, double limit,
               const char* limitName) {
  const double rate = bytes / timing.seconds;
  std::printf("%-26s %9.1f MB/s   %5.2f of %s   (%.1f cores busy)\n", what, rate / 1e6,
              rate / limit, limitName, timing.cores);
}

// The same line without the cores figure, for timings measured outside Console.
void PrintRate(const char* what, double bytes, double seconds, double limit,
               const char* limitName) {
  const double rate = bytes / seconds;
  std::printf("%-26s %9.1f MB/s   %5.2f of %s\n", what, rate / 1e6, rate / limit, limitName);
}

}  // namespace

// --size-mib reads the next argument with stoul, which throws on text that is not a number. Any
// other argument prints the usage and returns 2. The limits are measured before the server starts,
// so nothing else of this program runs during that measurement.
int main(int argc, char** argv) {
  std::size_t sizeMiB = 1024;
  bool withScp = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--size-mib" && i + 1 < argc) {
      sizeMiB = static_cast<std::size_t>(std::stoul(argv[++i]));
    } else if (arg == "--no-scp") {
      withScp = false;
    } else {
      std::fprintf(stderr, "usage: %s [--size-mib N] [--no-scp]\n", argv[0]);
      return 2;
    }
  }
  const fs::path work = qrv::bench::NewWorkFolder("quorvane-bench-");
  // root is the server's file root. The upload goes into its up folder, and the download brings
  // that tree back into down.
  fs::create_directories(work / "root/up");
  fs::create_directories(work / "down");
  std::printf("Generating %zu MiB of mixed files in %s\n", sizeMiB, work.c_str());
  const std::vector<std::uint8_t> data = MakeFiles(work / "src", sizeMiB * kMiB);
  const auto bytes = static_cast<double>(data.size());
  const Limits limits = MeasureLimits(data);

  const auto server = qrv::bench::StartFileServer(work / "root", Key());
  Console console(server->Port());

  // The download fetches back the tree just uploaded, so both directions move the same bytes.
  const Console::Timing up = console.Run(
      qrv::FtpCommand::kUpload, {Expanded((work / "src").string()), {work.string(), "C:\\up"}, {}});
  const Console::Timing down =
      console.Run(qrv::FtpCommand::kDownload,
                  {{"C:\\up\\src;0;-2;;0;0"}, {(work / "down").string(), "C:\\up"}, {}});
  // The resume: all the data as one file, downloaded to a target that already holds it.
  for (const fs::path& copy : {work / "root/whole.bin", work / "down/whole.bin"}) {
    // The same data is written to the server's root and to down, so the download finds an
    // identical file already at the target.
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  }
  const Console::Timing resume =
      console.Run(qrv::FtpCommand::kDownload,
                  {{"C:\\whole.bin;0;-1;;0;0"}, {(work / "down").string(), "C:\\"}, {}});
  // The server is stopped before the results and before scp, so scp does not share the machine
  // with it.
  server->Stop();

  std::printf("\nOne core, same data: pipeline %.1f MB/s (pack alone %.1f MB/s), MD5 %.1f MB/s\n\n",
              limits.pipeline / 1e6, limits.pack / 1e6, limits.md5 / 1e6);
  PrintRate("upload", bytes, up, limits.pipeline, "pipeline");
  PrintRate("download", bytes, down, limits.pipeline, "pipeline");
  // The second ratio line compares upload and download with pack alone.
  std::printf("%-26s %9s        %5.2f / %.2f of pack alone\n", "", "",
              bytes / up.seconds / limits.pack, bytes / down.seconds / limits.pack);
  PrintRate("resume of an unchanged file", bytes, resume, limits.md5, "MD5");
  if (withScp) {
    const auto scp = ScpSeconds(work, work / "src");
    if (scp) {
      PrintRate("scp (loopback, to files)", bytes, *scp, limits.pipeline, "pipeline");
    } else {
      std::printf(
          "scp: skipped (OpenSSH's sshd, scp and ssh-keygen are not all installed, or "
          "sshd did not start)\n");
    }
  }
  // Errors from removing the work folder are ignored.
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
