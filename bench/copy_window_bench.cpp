// A large download through the copy window (offscreen) against `quorvane-cli get` of the same
// file from the same server peer on loopback, in the same run: the window's log and progress
// must not slow the transfer, so the goal is a rate of at least 0.95 of the CLI's. Rounds
// alternate between the two and the best round of each counts (the machine may be shared).
// The window's time runs from the end of its fixed start delay to the end of its worker; the
// CLI's includes starting the program and its logon.
//
//   build/bench/copy_window_bench [--size-mib N] [--rounds N]      (default 1024 MiB, 2 rounds)
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/lang/language.h"
#include "core/platform/ansi_code_page.h"
#include "core/platform/child_process.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/filetransfer/copy_window_form.h"
#include "gui/lang/gui_language.h"
#include "sample_data.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/session_handlers.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr const char* kConnectionId = "{C0B1E5A0-0000-4000-8000-0000000BE7C4}";
constexpr const char* kPassword = "bench-secret";
constexpr int kPatienceMs = 600000;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

struct Arguments {
  std::size_t sizeMiB = 1024;
  int rounds = 2;
};

Arguments Parse(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--size-mib") arguments.sizeMiB = std::strtoull(argv[i + 1], nullptr, 10);
    if (name == "--rounds") arguments.rounds = std::atoi(argv[i + 1]);
  }
  if (arguments.sizeMiB == 0) arguments.sizeMiB = 1;
  if (arguments.rounds < 1) arguments.rounds = 1;
  return arguments;
}

// Seconds of one `quorvane-cli get`, or nullopt when it failed.
std::optional<double> RunCli(const fs::path& data, std::uint16_t port, const fs::path& passwordFile,
                             const fs::path& target) {
  const auto start = Clock::now();
  qrv::platform::ChildProcess cli;
  cli.Start(QUORVANE_CLI_PATH,
            {"--data-dir", data.string(), "get", "127.0.0.1:" + std::to_string(port), "C:\\big.bin",
             target.string(), "--password-file", passwordFile.string(), "--overwrite", "all"});
  while (cli.ReadLine(std::chrono::seconds(600))) {
  }
  const int status = cli.Wait();
  const double seconds = Seconds(Clock::now() - start);
  if (status != 0) {
    std::fprintf(stderr, "quorvane-cli get ended with %d\n", status);
    return std::nullopt;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const Arguments arguments = Parse(argc, argv);
  const std::size_t bytes = arguments.sizeMiB * kMiB;

  qrv::testing::TempFolder temp;
  const fs::path root = temp.Path() / "root";
  const fs::path cliTarget = temp.Path() / "cli";
  const fs::path windowTarget = temp.Path() / "window";
  for (const fs::path& folder : {root, cliTarget, windowTarget})
    fs::create_directories(folder);
  {
    const std::vector<std::uint8_t> data = qrv::bench::MixedFileSet(bytes);
    std::ofstream(root / "big.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(bytes));
  }
  const fs::path passwordFile = temp.Write("pw", std::string(kPassword) + "\n");

  qrv::server::ServerOptions serverOptions;
  serverOptions.listenAddress = "127.0.0.1";
  serverOptions.listenPort = 0;
  serverOptions.password = kPassword;
  serverOptions.fileRoot = root.string();
  qrv::server::PeerServer server(serverOptions, qrv::server::MakeBackend(serverOptions));
  qrv::server::RegisterSessionHandlers(server);
  const qrv::SessionKeyHandle key = qrv::SessionKey::Generate(qrv::SessionCipher::kAes256);
  server.Logons().Bind(kConnectionId, key);
  server.Start();

  qrv::Language language(QUORVANE_SOURCE_DIR);
  if (!language.Start("English", 0)) {
    std::fprintf(stderr, "no English language file\n");
    return 1;
  }
  qrv::gui::GuiLanguage guiLanguage(language, [](const QString&, const QString&) {});
  qrv::gui::QtMainThread mainThread;
  qrv::NoConnections lookup;
  qrv::platform::AnsiCodePage codePage;
  qrv::gui::FeatureWindows windows;
  qrv::OptionsStore options(temp.Path() / "data");
  (void)options.WriteOption(qrv::kOptFTPCloseAfterOperation, qrv::OptionValue(true));
  const qrv::gui::FeatureContext context{mainThread, qrv::RouteEnvironment{lookup, codePage},
                                         guiLanguage, windows, &options};
  auto connection = qrv::TQRVConnection::Create(nullptr);
  connection->Edit([&](qrv::ConnectionSettings& settings) {
    settings.Caption = "bench";
    settings.PeerHost = "127.0.0.1";
    settings.FPort = server.Port();
  });
  connection->FConnectionID = kConnectionId;
  connection->SetSecretKey(key);
  connection->LogedIn = true;

  const double mib = static_cast<double>(bytes) / kMiB;
  // MiB/s of one run, or nullopt when it failed. Each removes what it wrote once measured,
  // so that the next run does not share the disk with its write-back.
  const auto runCli = [&]() -> std::optional<double> {
    const std::optional<double> seconds =
        RunCli(temp.Path() / "cli-data", server.Port(), passwordFile, cliTarget);
    const bool whole = seconds && fs::file_size(cliTarget / "big.bin") == bytes;
    fs::remove(cliTarget / "big.bin");
    if (!whole) return std::nullopt;
    return mib / *seconds;
  };
  const auto runWindow = [&]() -> std::optional<double> {
    qrv::gui::CopyWindowRequest request;
    request.connection = connection;
    request.action = qrv::CopyAction::kDownload;
    request.items = {"C:\\big.bin;" + std::to_string(bytes) + ";-1;;0;0"};
    request.param = {windowTarget.string() + "/", "C:\\"};
    std::optional<Clock::time_point> ended;
    bool success = false;
    request.onCompleteOperation = [&](bool ok) {
      ended = Clock::now();
      success = ok;
    };
    const auto opened = Clock::now();
    QPointer<qrv::gui::TfmFTPCopyFile> window =
        qrv::gui::StartCopyWindow(context, std::move(request));
    const bool closed = QTest::qWaitFor([&] { return window == nullptr; }, kPatienceMs);
    const bool whole =
        closed && ended && success && fs::file_size(windowTarget / "big.bin") == bytes;
    fs::remove(windowTarget / "big.bin");
    if (!whole) return std::nullopt;
    return mib / (Seconds(*ended - opened) - qrv::gui::TfmFTPCopyFile::kStartDelayMs / 1000.0);
  };

  double bestCli = 0;
  double bestWindow = 0;
  for (int round = 0; round < arguments.rounds; ++round) {
    // The order alternates, so that neither side always runs on a warmer machine.
    std::optional<double> cli, window;
    if (round % 2 == 0) {
      cli = runCli();
      window = runWindow();
    } else {
      window = runWindow();
      cli = runCli();
    }
    if (!cli || !window) {
      std::fprintf(stderr, "a download did not complete (%s)\n", cli ? "copy window" : "cli");
      return 1;
    }
    std::printf("round %d: quorvane-cli get %.1f MiB/s, copy window %.1f MiB/s\n", round + 1, *cli,
                *window);
    bestCli = std::max(bestCli, *cli);
    bestWindow = std::max(bestWindow, *window);
  }
  std::printf("%zu MiB download on 127.0.0.1, best of %d rounds:\n", arguments.sizeMiB,
              arguments.rounds);
  std::printf("  quorvane-cli get  %8.1f MiB/s\n", bestCli);
  std::printf("  copy window       %8.1f MiB/s\n", bestWindow);
  std::printf("  ratio window/cli  %8.3f (goal >= 0.95)\n", bestWindow / bestCli);
  mainThread.ShutDown();
  return 0;
}
