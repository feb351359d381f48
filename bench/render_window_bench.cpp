// The remote screen window on loopback against the server peer's synthetic desktop, on Qt's
// offscreen platform:
//   - frames painted per second of a 1920x1080 session whose server sends as fast as the
//     connection takes, one to one (the visible part) and stretched (the whole picture
//     scaled smoothly), with the blocks the session applied in the same time;
//   - input-to-wire latency: a mouse move given to the picture until the server has read the
//     event block that carries it (queue, the sender's wake-up, deflate, encryption, loopback
//     and the server's unpacking);
//   - the CPU of an idle open window (its server sends nothing after the opening).
//
//   build/bench/render_window_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/addressbook/connection_lookup.h"
#include "core/lang/language.h"
#include "core/platform/ansi_code_page.h"
#include "core/screen/render.h"
#include "core/screen/render_thread.h"
#include "core/session/session_codes.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/lang/gui_language.h"
#include "gui/screen/render_panel.h"
#include "gui/screen/render_window.h"
#include "process_cpu.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/screen/screen_handler.h"
#include "server/screen/screen_sessions.h"

namespace {

using namespace qrv;
using Clock = std::chrono::steady_clock;

constexpr const char* kConnectionId = "{BE7C0000-0000-4000-8000-0000000000F1}";
constexpr int kPatienceMs = 60000;

using bench::ProcessCpuSeconds;

// A server peer in this process and a remote screen window on it.
struct WindowLoopback {
  WindowLoopback(int width, int height, int renderMode, bool stall)
      : language(QUORVANE_SOURCE_DIR) {
    if (!language.Start("English", 0)) std::fprintf(stderr, "no language file\n");
    guiLanguage = std::make_unique<gui::GuiLanguage>(language);
    context = std::make_unique<gui::FeatureContext>(
        gui::FeatureContext{loop, RouteEnvironment{lookup, codePage}, *guiLanguage, windows});
    server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.screenWidth = width;
    options.screenHeight = height;
    options.screenStall = stall;
    server = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
    server->Register(static_cast<std::int32_t>(SessionCode::kRemoteScreen),
                     std::make_unique<server::ScreenHandler>(sessions));
    server->Logons().Bind(kConnectionId, key);
    server->Start();
    connection->Edit([&](qrv::ConnectionSettings& settings) {
      settings.Caption = "bench";
      settings.PeerHost = "127.0.0.1";
      settings.FPort = server->Port();
    });
    connection->FConnectionID = kConnectionId;
    connection->SetSecretKey(key);
    connection->LogedIn = true;
    connection->Connected = true;
    connection->FullControl = true;
    connection->FVersion.Set({4120, 0, 1});
    connection->Edit([&](qrv::ConnectionSettings& settings) {
      settings.ColorDepth = 6;
      settings.CPUUsage = 2;  // as fast as the connection takes
      settings.FFPS = 25;
      settings.RenderMode = renderMode;
    });
    window = gui::TfmRender::Open(connection, *context);
  }
  ~WindowLoopback() {
    if (window) window->close();
    if (!QTest::qWaitFor([&] { return window.isNull(); }, kPatienceMs))
      std::fprintf(stderr, "the window did not close\n");
    server.reset();
  }
  bool WaitForBlocks(std::uint64_t count) {
    return QTest::qWaitFor(
        [&] { return window && window->Thread() && window->Thread()->BlocksApplied() >= count; },
        kPatienceMs);
  }

  Language language;
  std::unique_ptr<gui::GuiLanguage> guiLanguage;
  gui::QtMainThread loop;
  qrv::NoConnections lookup;
  platform::AnsiCodePage codePage;
  gui::FeatureWindows windows;
  std::unique_ptr<gui::FeatureContext> context;
  SessionKeyHandle key = SessionKey::Generate(SessionCipher::kAes256);
  std::shared_ptr<TQRVConnection> connection = TQRVConnection::Create(nullptr);
  std::shared_ptr<server::ScreenSessions> sessions = std::make_shared<server::ScreenSessions>();
  std::unique_ptr<server::PeerServer> server;
  QPointer<gui::TfmRender> window;
};

// Argument: the view mode (1 one to one, 3 stretched).
void BM_FullHdWindowFramesPainted(benchmark::State& state) {
  WindowLoopback loop(1920, 1080, static_cast<int>(state.range(0)), false);
  if (!loop.WaitForBlocks(3)) {
    state.SkipWithError("the session did not start");
    return;
  }
  gui::RenderPanel* panel = loop.window->Panel();
  const std::uint64_t firstFrames = panel->FramesPainted();
  const std::uint64_t firstBlocks = loop.window->Thread()->BlocksApplied();
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    const std::uint64_t next = panel->FramesPainted() + 1;
    if (!QTest::qWaitFor([&] { return panel->FramesPainted() >= next; }, kPatienceMs)) {
      state.SkipWithError("nothing was painted");
      break;
    }
  }
  state.counters["painted_fps"] = benchmark::Counter(
      static_cast<double>(panel->FramesPainted() - firstFrames), benchmark::Counter::kIsRate);
  state.counters["blocks/s"] =
      benchmark::Counter(static_cast<double>(loop.window->Thread()->BlocksApplied() - firstBlocks),
                         benchmark::Counter::kIsRate);
  state.counters["cpu_cores"] =
      benchmark::Counter(ProcessCpuSeconds() - cpuBefore, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullHdWindowFramesPainted)
    ->ArgName("mode")
    ->Arg(1)
    ->Arg(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// A mouse move on the picture until the server has the block holding it.
void BM_InputToWireLatency(benchmark::State& state) {
  WindowLoopback loop(1920, 1080, 1, false);
  if (!loop.WaitForBlocks(3)) {
    state.SkipWithError("the session did not start");
    return;
  }
  const auto session = loop.sessions->WaitFor(0, std::chrono::milliseconds(kPatienceMs));
  loop.window->activateWindow();
  if (!QTest::qWaitForWindowActive(loop.window)) {
    state.SkipWithError("the window did not become active");
    return;
  }
  gui::RenderPanel* panel = loop.window->Panel();
  int x = 10;
  for (auto _ : state) {
    const std::size_t blocks = session->Snapshot().eventBlocks.size();
    x = x % 500 + 1;
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 20), panel->mapToGlobal(QPointF(x, 20)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    const auto start = Clock::now();
    QCoreApplication::sendEvent(panel, &move);
    const bool arrived = session->WaitUntil(
        [&](const server::ScreenSessionState& s) { return s.eventBlocks.size() > blocks; },
        std::chrono::milliseconds(kPatienceMs));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!arrived) {
      state.SkipWithError("the event did not arrive");
      break;
    }
    QCoreApplication::processEvents();  // let the pictures of the session be painted
  }
}
BENCHMARK(BM_InputToWireLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// An open window whose server sends nothing after the opening: the process's CPU per second.
void BM_IdleWindowCpu(benchmark::State& state) {
  WindowLoopback loop(1920, 1080, 1, true);
  QTest::qWait(500);  // opened and negotiated
  for (auto _ : state) {
    const double before = ProcessCpuSeconds();
    const auto start = Clock::now();
    QTest::qWait(3000);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["cpu_ms_per_s"] = (ProcessCpuSeconds() - before) * 1000.0 / wall;
  }
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
