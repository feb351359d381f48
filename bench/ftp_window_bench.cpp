// The file manager window on Qt's offscreen platform against quorvane-server on loopback:
// opening with both drive lists (goal under 300 ms), a remote folder of 100,000 entries
// listed, sorted and shown (under 1 s), a re-sort of it (under 150 ms), and a refresh of a
// folder of 1,000 entries (under 50 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ftp_console.h"

namespace {

namespace fs = std::filesystem;
using qrv::test::FtpConsole;

constexpr int kBigFolder = 100000;
constexpr int kRefreshFolder = 1000;

// One console and server for every benchmark; the folders are made once. main ends it, so
// the server peer and the folders do not outlive the run.
std::unique_ptr<FtpConsole> console;

FtpConsole& Console() {
  if (!console) {
    auto made = std::make_unique<FtpConsole>();
    fs::create_directories(made->served() / "big");
    for (int i = 0; i < kBigFolder; ++i)
      std::ofstream(made->served() / "big" / ("file_" + std::to_string(i) + ".txt")) << i;
    fs::create_directories(made->local() / "thousand");
    for (int i = 0; i < kRefreshFolder; ++i)
      std::ofstream(made->local() / "thousand" / ("entry_" + std::to_string(i) + ".dat")) << i;
    (void)made->LogOn();
    console = std::move(made);
  }
  return *console;
}

void BM_OpenWithBothDriveLists(benchmark::State& state) {
  FtpConsole& ftp = Console();
  for (auto _ : state) {
    qrv::gui::TfmFTP* window = ftp.Open();
    if (window == nullptr) {
      state.SkipWithError("the window did not open");
      break;
    }
    window->repaint();
    state.PauseTiming();
    delete window;
    state.ResumeTiming();
  }
  state.counters["goal_ms"] = 300;
}
BENCHMARK(BM_OpenWithBothDriveLists)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ListLargeRemoteFolder(benchmark::State& state) {
  FtpConsole& ftp = Console();
  qrv::gui::TfmFTP* window = ftp.Open();
  int rows = 0;
  for (auto _ : state) {
    window->ShowRemoteDir("C:\\big\\");
    (void)qrv::test::WaitListed(window->RemotePane(), "C:\\big\\");
    window->repaint();
    state.PauseTiming();
    rows = window->RemotePane().model->Count();
    window->ShowRemoteDir({});
    (void)qrv::test::WaitListed(window->RemotePane(), "");
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["goal_ms"] = 1000;
  delete window;
}
BENCHMARK(BM_ListLargeRemoteFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResortLargeRemoteFolder(benchmark::State& state) {
  FtpConsole& ftp = Console();
  qrv::gui::TfmFTP* window = ftp.Open();
  window->ShowRemoteDir("C:\\big\\");
  (void)qrv::test::WaitListed(window->RemotePane(), "C:\\big\\");
  window->RemotePane().list->selectAll();
  QHeaderView* header = window->RemotePane().list->header();
  int column = 0;
  for (auto _ : state) {
    // Size, then name, then type: a header click each, the list painted.
    column = (column + 1) % 3;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    window->repaint();
  }
  state.counters["rows"] = window->RemotePane().model->Count();
  state.counters["goal_ms"] = 150;
  delete window;
}
BENCHMARK(BM_ResortLargeRemoteFolder)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RefreshThousandRows(benchmark::State& state) {
  FtpConsole& ftp = Console();
  qrv::gui::TfmFTP* window = ftp.Open();
  const bool remote = state.range(0) != 0;
  if (remote) {
    // The remote side: the folder of 1,000 is the local one served again.
    fs::create_directories(ftp.served() / "thousand");
    for (const auto& entry : fs::directory_iterator(ftp.local() / "thousand"))
      fs::copy(entry.path(), ftp.served() / "thousand" / entry.path().filename(),
               fs::copy_options::skip_existing);
  }
  const std::string shown =
      remote ? std::string("C:\\thousand\\") : (ftp.local() / "thousand").string() + "/";
  if (remote) {
    window->ShowRemoteDir(shown);
    (void)qrv::test::WaitListed(window->RemotePane(), shown);
  } else {
    window->ShowLocalDir(shown);
  }
  for (auto _ : state) {
    if (remote) {
      window->UpdateRemote();
      (void)qrv::test::WaitListed(window->RemotePane(), shown);
    } else {
      window->UpdateLocal();
    }
    window->repaint();
  }
  state.SetLabel(remote ? "remote" : "local");
  state.counters["goal_ms"] = 50;
  delete window;
}
BENCHMARK(BM_RefreshThousandRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  console.reset();
  return 0;
}
