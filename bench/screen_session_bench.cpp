// Remote-screen sessions on loopback against the server peer's synthetic desktop:
//   - frames per second and bytes per second of a 1920x1080 session whose server sends as
//     fast as the connection takes (CPU level 2), per cache mode and colour depth: the whole
//     pipeline of scene, diff, deflate and encryption on the server and decryption, inflate
//     and drawing on the console;
//   - the CPU an idle session costs: the event-driven sender (asleep until an event, a pause
//     change or the keep-alive is due) against the 1 ms polling loop it replaces.
//
//   build/bench/screen_session_bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/addressbook/connection_lookup.h"
#include "core/platform/ansi_code_page.h"
#include "core/screen/render.h"
#include "core/screen/render_thread.h"
#include "core/session/session_codes.h"
#include "core/wire/main_thread.h"
#include "process_cpu.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/screen/screen_handler.h"

namespace {

using namespace qrv;
using Clock = std::chrono::steady_clock;

constexpr const char* kConnectionId = "{BE7C0000-0000-4000-8000-000000000001}";

using bench::ProcessCpuSeconds;

// A server peer in this process and a console session to it.
struct Loopback {
  Loopback(int width, int height, int colorDepth, int cacheMode, bool stall) {
    server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.screenWidth = width;
    options.screenHeight = height;
    options.screenStall = stall;
    server = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
    server->Register(static_cast<std::int32_t>(SessionCode::kRemoteScreen),
                     std::make_unique<server::ScreenHandler>());
    server->Logons().Bind(kConnectionId, key);
    server->Start();
    connection->Edit([&](qrv::ConnectionSettings& settings) {
      settings.PeerHost = "127.0.0.1";
      settings.FPort = server->Port();
    });
    connection->FConnectionID = kConnectionId;
    connection->SetSecretKey(key);
    connection->LogedIn = true;
    connection->FullControl = true;
    connection->FVersion.Set({4120, 0, 1});
    connection->Edit([&](qrv::ConnectionSettings& settings) { settings.ColorDepth = colorDepth; });
    connection->Edit([&](qrv::ConnectionSettings& settings) {
      settings.CPUUsage = 2;
    });  // as fast as the connection takes
    connection->Edit([&](qrv::ConnectionSettings& settings) {
      settings.FFPS = 25;
      settings.FChacheMode = cacheMode;
    });
    render = std::make_unique<TRender>(connection, width, height);
    thread = std::make_unique<TRenderThread>(
        *render, RenderThreadEnvironment{RouteEnvironment{lookup, codePage}, mainThread});
    thread->FOnBlockApplied = [this] {
      { std::scoped_lock lock(mutex); }
      applied.notify_all();
    };
    thread->Start();
  }
  ~Loopback() {
    thread.reset();
    server.reset();
    mainThread.ShutDown();
  }
  bool WaitForBlocks(std::uint64_t count) {
    std::unique_lock lock(mutex);
    return applied.wait_for(lock, std::chrono::seconds(60), [&] {
      return thread->BlocksApplied() >= count || thread->Closed();
    }) && !thread->Closed();
  }

  SessionKeyHandle key = SessionKey::Generate(SessionCipher::kAes256);
  std::shared_ptr<TQRVConnection> connection = TQRVConnection::Create(nullptr);
  qrv::NoConnections lookup;
  platform::AnsiCodePage codePage;
  QueuedMainThread mainThread;
  std::unique_ptr<server::PeerServer> server;
  std::unique_ptr<TRender> render;
  std::unique_ptr<TRenderThread> thread;
  std::mutex mutex;
  std::condition_variable applied;
};

// Arguments: cache mode (0 standard, 1 economy), colour depth ordinal (6: 24 bits, 5: 16).
void BM_FullHdSessionFrames(benchmark::State& state) {
  Loopback loop(1920, 1080, static_cast<int>(state.range(1)), static_cast<int>(state.range(0)),
                false);
  if (!loop.WaitForBlocks(2)) {  // the first, full picture is not counted
    state.SkipWithError("the session did not start");
    return;
  }
  const std::uint64_t firstBlocks = loop.thread->BlocksApplied();
  const std::uint64_t firstBytes = loop.thread->BytesReceived();
  const double cpuBefore = ProcessCpuSeconds();
  std::uint64_t next = firstBlocks + 1;
  for (auto _ : state) {
    if (!loop.WaitForBlocks(next)) {
      state.SkipWithError("the session ended");
      break;
    }
    next = loop.thread->BlocksApplied() + 1;
  }
  const double blocks = static_cast<double>(loop.thread->BlocksApplied() - firstBlocks);
  state.counters["fps"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
  state.counters["wire_MB/s"] =
      benchmark::Counter(static_cast<double>(loop.thread->BytesReceived() - firstBytes) / 1e6,
                         benchmark::Counter::kIsRate);
  state.counters["cpu_cores"] =
      benchmark::Counter(ProcessCpuSeconds() - cpuBefore, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullHdSessionFrames)
    ->ArgNames({"economy", "depth"})
    ->Args({0, 6})
    ->Args({1, 6})
    ->Args({1, 5})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// The worst case: the console asks for the whole picture again and again (a full picture
// request, then the blocks up to the one that carries it).
void BM_FullHdSessionFullPictures(benchmark::State& state) {
  Loopback loop(1920, 1080, 6, 0, false);
  if (!loop.WaitForBlocks(2)) {
    state.SkipWithError("the session did not start");
    return;
  }
  const std::uint64_t firstBytes = loop.thread->BytesReceived();
  for (auto _ : state) {
    loop.render->UpdateRemoteScreen();
    // The request reaches the server while a frame may be on its way: the picture comes in
    // the second block at the latest.
    if (!loop.WaitForBlocks(loop.thread->BlocksApplied() + 2)) {
      state.SkipWithError("the session ended");
      break;
    }
  }
  state.counters["full_pictures/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["wire_MB/s"] =
      benchmark::Counter(static_cast<double>(loop.thread->BytesReceived() - firstBytes) / 1e6,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullHdSessionFullPictures)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

constexpr auto kIdleSpan = std::chrono::seconds(3);

// An idle current-generation session (the server sends nothing, the console only its
// keep-alives): the process's CPU per second of wall time.
void BM_IdleSessionCpu_EventDriven(benchmark::State& state) {
  Loopback loop(640, 480, 6, 0, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // opened and negotiated
  for (auto _ : state) {
    const double before = ProcessCpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(kIdleSpan);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["cpu_ms_per_s"] = (ProcessCpuSeconds() - before) * 1000.0 / wall;
  }
}
BENCHMARK(BM_IdleSessionCpu_EventDriven)->Iterations(1)->Unit(benchmark::kMillisecond);

// The sending loop as first designed: look at the pause state and the event buffer every
// millisecond and count idle cycles for the keep-alive.
void BM_IdleSessionCpu_Polling1ms(benchmark::State& state) {
  TRender render(640, 480, PixelFormat::k24Bit);
  std::atomic<bool> paused{false};
  std::atomic<std::uint64_t> keepAlives{0};
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    const double before = ProcessCpuSeconds();
    const auto start = Clock::now();
    std::thread sender([&] {
      bool lastPaused = false;
      int idle = 0;
      while (!stop.load()) {
        const bool now = paused.load();
        if (now != lastPaused) lastPaused = now;
        if (!render.TakeEvents().empty()) {
          idle = 0;
        } else if (++idle > 1000) {
          keepAlives.fetch_add(1);
          idle = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    std::this_thread::sleep_for(kIdleSpan);
    stop.store(true);
    sender.join();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["cpu_ms_per_s"] = (ProcessCpuSeconds() - before) * 1000.0 / wall;
  }
  state.counters["keep_alives"] = static_cast<double>(keepAlives.load());
}
BENCHMARK(BM_IdleSessionCpu_Polling1ms)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
