// The server search's speed and its bounds, every probe on 127.0.x.y (loopback only):
//  - addresses per second of the search (ping, reverse look-up, status check on a closed port)
//    with 1, 16 and 64 workers (best of two rounds), each as a ratio to the bare probe rate
//    measured in the same run: the ping and the TCP connect alone, on the same addresses with as
//    many threads (goal: at least 0.8), with the peak of threads and sockets the process held
//    meanwhile;
//  - the memory 65,536 results take in the window's list (goal: at most 32 MiB in all) and the
//    time "Select all" takes over them (goal: under 50 ms).
// Needs an ICMP socket (a datagram socket allowed by net.ipv4.ping_group_range, or a raw one
// with CAP_NET_RAW); says so and skips the rates without one.
//
//   build/bench/scan_bench [--addresses N]     (default: 4,096 with 1 worker, 65,536 with more)
#include <malloc.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/options_store.h"
#include "core/discovery/server_scanner.h"
#include "core/lang/language.h"
#include "core/platform/ansi_code_page.h"
#include "core/platform/icmp_echo.h"
#include "core/platform/tcp_socket.h"
#include "core/wire/main_thread.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/discovery/find_servers_window.h"
#include "gui/lang/gui_language.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Samples the process's threads and open sockets until stopped; keeps the peaks.
class PeakMonitor {
 public:
  PeakMonitor() : thread_([this] { Run(); }) {}
  ~PeakMonitor() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Threads() const { return threads_; }
  int Sockets() const { return sockets_; }

 private:
  static int CountThreads() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
      ++count;
    return count;
  }
  static int CountSockets() {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
      const fs::path target = fs::read_symlink(entry.path(), error);
      if (!error && target.string().rfind("socket:", 0) == 0) ++count;
    }
    return count;
  }
  void Run() {
    while (!stop_) {
      threads_ = std::max(threads_.load(), CountThreads() - 1);  // not this monitor
      sockets_ = std::max(sockets_.load(), CountSockets());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<int> threads_{0};
  std::atomic<int> sockets_{0};
  std::thread thread_;
};

struct Rate {
  double perSecond = 0;
  int peakThreads = 0;
  int peakSockets = 0;
  std::size_t answered = 0;
};

// The bare probe: the ping through one shared ICMP socket, then a TCP connect.
Rate BareRate(const qrv::AddressList& addresses, int workers, std::uint16_t port) {
  qrv::platform::IcmpEchoSocket icmp;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> answered{0};
  PeakMonitor monitor;
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      for (std::size_t index = next++; index < addresses.Size(); index = next++) {
        const std::string address = addresses.At(index);
        if (!icmp.Echo(address, qrv::kScanPingTimeout, nullptr)) continue;
        ++answered;
        qrv::platform::TcpSocket socket;
        try {
          socket.Connect(address, port, std::chrono::seconds(10));
        } catch (const std::exception&) {
        }
        socket.Close();
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  const double seconds = Seconds(Clock::now() - start);
  monitor.Stop();
  return {static_cast<double>(addresses.Size()) / seconds, monitor.Threads(), monitor.Sockets(),
          answered};
}

Rate ScanRate(const qrv::AddressList& addresses, int workers, std::uint16_t port) {
  qrv::NoConnections lookup;
  qrv::platform::AnsiCodePage codePage;
  const qrv::LogonEnvironment logon{qrv::RouteEnvironment{lookup, codePage}};
  qrv::QueuedMainThread mainThread;
  qrv::ScanSettings settings;
  settings.addresses = addresses;
  settings.threads = workers;
  settings.port = port;
  std::size_t answered = 0;
  bool finished = false;
  qrv::ScanEvents events;
  events.probeEnded = [&](const qrv::ProbeResult& result) {
    if (result.FStatus != qrv::ProbeStatus::kNoAnswer) ++answered;
  };
  events.finished = [&](bool) { finished = true; };
  PeakMonitor monitor;
  const auto start = Clock::now();
  qrv::ServerScanner scanner(std::move(settings), logon, mainThread, events);
  scanner.Start();
  while (!finished)
    mainThread.RunUntil([&] { return finished; }, std::chrono::seconds(1));
  const double seconds = Seconds(Clock::now() - start);
  monitor.Stop();
  return {static_cast<double>(addresses.Size()) / seconds, monitor.Threads(), monitor.Sockets(),
          answered};
}

// A port on 127.0.0.1 that nothing listens on (the system chose it, then it was let go).
std::uint16_t ClosedPort() {
  qrv::platform::TcpListener listener;
  listener.Listen("127.0.0.1", 0);
  const std::uint16_t port = listener.Port();
  listener.Close();
  return port;
}

qrv::AddressList LoopbackAddresses(std::size_t count) {
  qrv::AddressList list;
  const std::size_t thirds =
      std::max<std::size_t>(1, std::min<std::size_t>(256, (count + 255) / 256));
  list.Append(qrv::AddressBlock{127, 0, 0, static_cast<std::uint8_t>(thirds - 1), 0,
                                static_cast<std::uint8_t>(std::min<std::size_t>(count, 256) - 1)});
  return list;
}

void RunRates(std::size_t addressesOverride) {
  if (!qrv::platform::CanSendIcmpEcho()) {
    std::printf(
        "search rates: skipped, no ICMP socket opens here (allow this group in "
        "net.ipv4.ping_group_range, or run with CAP_NET_RAW)\n");
    return;
  }
  const std::uint16_t port = ClosedPort();
  std::printf("search rate over 127.0.x.y, status checks to the closed port %u:\n", port);
  for (const int workers : {1, 16, 64}) {
    const std::size_t count =
        addressesOverride != 0 ? addressesOverride : (workers == 1 ? 4096 : 65536);
    const qrv::AddressList addresses = LoopbackAddresses(count);
    // Two rounds in alternating order, the best of each side counting (the machine may be
    // shared with other work).
    Rate bare, scan;
    for (int round = 0; round < 2; ++round) {
      const auto keep = [](Rate& best, const Rate& rate) {
        if (rate.perSecond > best.perSecond) best = rate;
      };
      if (round == 0) {
        keep(bare, BareRate(addresses, workers, port));
        keep(scan, ScanRate(addresses, workers, port));
      } else {
        keep(scan, ScanRate(addresses, workers, port));
        keep(bare, BareRate(addresses, workers, port));
      }
    }
    std::printf(
        "  %2d workers, %6zu addresses: search %8.0f/s, bare probe %8.0f/s, ratio %.2f "
        "(goal >= 0.8); peak %d threads and %d sockets (bare: %d and %d); %zu of %zu "
        "answered\n",
        workers, addresses.Size(), scan.perSecond, bare.perSecond, scan.perSecond / bare.perSecond,
        scan.peakThreads, scan.peakSockets, bare.peakThreads, bare.peakSockets, scan.answered,
        addresses.Size());
  }
}

void RunList() {
  qrv::testing::TempFolder temp;
  qrv::Language language(QUORVANE_SOURCE_DIR);
  if (!language.Start("English", 0)) {
    std::fprintf(stderr, "no English language file\n");
    return;
  }
  qrv::gui::GuiLanguage guiLanguage(language, [](const QString&, const QString&) {});
  qrv::gui::QtMainThread mainThread;
  qrv::NoConnections lookup;
  qrv::platform::AnsiCodePage codePage;
  qrv::gui::FeatureWindows windows;
  qrv::OptionsStore options(temp.Path() / "data");
  const qrv::gui::FeatureContext context{mainThread, qrv::RouteEnvironment{lookup, codePage},
                                         guiLanguage, windows, &options};
  auto* window = new qrv::gui::TfmFindServers(context);
  window->show();
  (void)QTest::qWaitForWindowExposed(window);

  constexpr int kResults = 65536;
  malloc_trim(0);
  const std::size_t before = mallinfo2().uordblks;
  std::vector<qrv::gui::FoundServersModel::Row> rows;
  rows.reserve(kResults);
  for (int i = 0; i < kResults; ++i) {
    const QString address = QStringLiteral("127.0.%1.%2").arg(i / 256).arg(i % 256);
    const bool found = i % 64 == 0;
    rows.push_back(
        {found ? QStringLiteral("server-%1.lab").arg(i) : address, address, found, found});
  }
  // In batches, as a search delivers them.
  for (std::size_t first = 0; first < rows.size(); first += 1024) {
    window->Servers().Append({rows.begin() + static_cast<std::ptrdiff_t>(first),
                              rows.begin() + static_cast<std::ptrdiff_t>(first + 1024)});
    QCoreApplication::processEvents();
  }
  rows.clear();
  rows.shrink_to_fit();
  QCoreApplication::processEvents();
  const std::size_t after = mallinfo2().uordblks;
  const double total = static_cast<double>(after - before);
  std::printf(
      "window list of %d results: %.1f MiB in all, %.0f bytes per result (goal: at most "
      "32 MiB)\n",
      kResults, total / (1024 * 1024), total / kResults);

  auto* selectAll = window->findChild<QLabel*>(QStringLiteral("lbSelectAll"));
  auto* unselectAll = window->findChild<QLabel*>(QStringLiteral("lbUnselectAll"));
  QTest::mouseClick(unselectAll, Qt::LeftButton);
  QCoreApplication::processEvents();
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    QTest::mouseClick(unselectAll, Qt::LeftButton);
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    QTest::mouseClick(selectAll, Qt::LeftButton);
    QCoreApplication::processEvents();  // the view repaints what changed
    best = std::min(best, Seconds(Clock::now() - start));
  }
  const bool all = std::all_of(window->Servers().Rows().begin(), window->Servers().Rows().end(),
                               [](const auto& row) { return row.checked; });
  std::printf("\"Select all\" over %d results: %.1f ms, best of 5 (goal: under 50 ms)%s\n",
              kResults, best * 1000, all ? "" : " - NOT ALL CHECKED");
  delete window;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::size_t addresses = 0;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--addresses") addresses = std::strtoull(argv[i + 1], nullptr, 10);
  RunRates(std::min<std::size_t>(addresses, 65536));
  RunList();
  return 0;
}
