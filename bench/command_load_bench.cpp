// Load test of the command channel: 2,000 requests (process lists and keep-alives, half and
// half) from one console command processor to one in-process server peer on loopback, 32
// in flight. Reports requests per second, how many failed (the run fails unless none did),
// and the rate as a ratio to the channel's own limit: every request waits through the
// server's "working" zero and the console's 100 ms pause after it, so 32 in flight can
// never exceed 320 requests per second.
//
//   build/bench/command_load_bench [--benchmark_...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "core/session/command_messages.h"
#include "core/session/command_processor.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/session_handlers.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kConnectionId = "{10AD0000-0000-4000-8000-00000000C0DE}";

void BM_CommandLoad(benchmark::State& state) {
  const auto requests = static_cast<std::size_t>(state.range(0));
  const auto inFlight = static_cast<std::size_t>(state.range(1));

  qrv::server::ServerOptions options;
  options.listenAddress = "127.0.0.1";
  options.listenPort = 0;
  qrv::server::PeerServer server(options, qrv::server::MakeBackend(options));
  qrv::server::RegisterSessionHandlers(server);
  const auto key = qrv::SessionKey::Generate(qrv::SessionCipher::kAes256);
  server.Logons().Bind(kConnectionId, key);
  server.Start();

  auto record = qrv::TQRVConnection::Create(nullptr);
  record->Edit([&](qrv::ConnectionSettings& settings) {
    settings.PeerHost = "127.0.0.1";
    settings.FPort = server.Port();
  });
  record->FConnectionID = kConnectionId;
  record->SetSecretKey(key);

  qrv::QueuedMainThread mainThread;
  qrv::NoConnections lookup;
  qrv::platform::AnsiCodePage codePage;
  qrv::CommandEnvironment environment{qrv::RouteEnvironment{lookup, codePage}};
  environment.statusCheck = [](qrv::TQRVConnection&) {};

  std::size_t failed = 0;
  std::size_t replies = 0;
  for (auto _ : state) {
    qrv::TCommandProcessor processor(mainThread, environment);
    std::size_t sent = 0;
    std::size_t ended = 0;
    std::function<void()> sendNext;
    sendNext = [&] {
      const bool list = sent % 2 == 0;
      ++sent;
      const bool started = processor.Send(
          record, list ? qrv::WriteProcessListRequest() : qrv::WriteKeepAliveRequest(),
          [&](const qrv::CommandOutcome& outcome) {
            ++ended;
            if (outcome.error || !outcome.reply)
              ++failed;
            else
              ++replies;
            if (sent < requests) sendNext();
          });
      if (!started) ++failed;
    };
    for (std::size_t i = 0; i < inFlight && sent < requests; ++i)
      sendNext();
    if (!mainThread.RunUntil([&] { return ended == requests; }, 10min)) {
      state.SkipWithError("the requests did not end");
      break;
    }
  }
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["failed"] = static_cast<double>(failed);
  state.counters["replies"] = static_cast<double>(replies);
  state.counters["requests_per_second"] =
      benchmark::Counter(static_cast<double>(requests) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["limit_per_second"] =
      static_cast<double>(inFlight) /
      std::chrono::duration<double>(qrv::TSendThread::kZeroPause).count();
  if (failed != 0) state.SkipWithError("some requests failed");
  server.Stop();
  mainThread.ShutDown();
}

BENCHMARK(BM_CommandLoad)
    ->Args({2000, 32})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
