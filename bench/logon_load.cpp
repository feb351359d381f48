// Load test of logons: 200 entries log on to one quorvane-server process on loopback through
// the logon service, which keeps 32 logons in flight. Prints logons per second, how many
// failed (the run fails unless none did), and the rate as a ratio to a limit measured in the
// same run: the server's RSA unwrapping of the session key, the largest cost of a logon, on
// as many threads as this computer has cores (console and server share them).
//
//   build/bench/logon_load_bench [LOGONS [IN_FLIGHT]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/child_process.h"
#include "core/session/logon_service.h"
#include "core/wire/key_blobs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPassword = "load-test";

// Session keys unwrapped per second on all cores, as the server does once per logon.
double UnwrapLimit(unsigned cores) {
  const qrv::RsaKeyPair keys = qrv::RsaKeyPair::Generate(1024);
  const auto publicKey = qrv::ImportPublicKeyBlob(keys.ExportPublicKeyBlob());
  const auto session = qrv::SessionKey::Generate(qrv::SessionCipher::kAes256);
  const std::vector<std::uint8_t> blob = qrv::ExportSimpleBlob(*session, publicKey.value);
  constexpr int kPerThread = 400;
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < cores; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < kPerThread; ++n) {
        if (!keys.ImportSimpleBlob(blob)) std::abort();
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  const std::chrono::duration<double> took = Clock::now() - start;
  return cores * kPerThread / took.count();
}

}  // namespace

int main(int argc, char** argv) {
  const int logons = argc > 1 ? std::atoi(argv[1]) : 200;
  const int inFlight = argc > 2 ? std::atoi(argv[2]) : 32;
  if (logons <= 0 || inFlight <= 0) {
    std::fputs("Usage: logon_load_bench [LOGONS [IN_FLIGHT]]\n", stderr);
    return 2;
  }

  qrv::platform::ChildProcess server;
  server.Start(QUORVANE_SERVER_PATH, {"--listen", "127.0.0.1:0", "--password", kPassword});
  const auto ready = server.ReadLine(std::chrono::seconds(20));
  const std::string prefix = "quorvane-server listening on 127.0.0.1:";
  if (!ready || ready->rfind(prefix, 0) != 0) {
    std::fputs("the server did not start\n", stderr);
    return 1;
  }
  const int port = std::atoi(ready->c_str() + prefix.size());

  qrv::NoConnections book;
  qrv::platform::AnsiCodePage codePage;
  qrv::LogonEnvironment environment{qrv::RouteEnvironment{book, codePage}};
  environment.ping = [](const std::string&) { return true; };  // not what is measured
  qrv::QueuedMainThread mainThread;
  int done = 0;
  int failed = 0;
  qrv::LogonCallbacks callbacks;
  callbacks.onAttemptEnded = [&](qrv::TQRVConnection&, const qrv::TAuthThread& thread) {
    ++done;
    if (!thread.LogedOn) ++failed;
  };
  qrv::LogonService service(mainThread, std::move(environment), callbacks,
                            static_cast<std::size_t>(inFlight));

  std::vector<qrv::ConnectionPtr> entries;
  for (int i = 0; i < logons; ++i) {
    auto entry = qrv::TQRVConnection::Create(nullptr);
    entry->Edit([&](qrv::ConnectionSettings& settings) {
      settings.Caption = "load " + std::to_string(i);
      settings.PeerHost = "127.0.0.1";
      settings.FPort = port;
    });
    entry->SetServices(&service);
    entries.push_back(std::move(entry));
  }
  const auto start = Clock::now();
  for (const auto& entry : entries)
    entry->TryLogin(
        qrv::LogonRequest().NeedLogon(true).Password(kPassword).UseCustomPassword(true));
  const bool finished =
      mainThread.RunUntil([&] { return done == logons; }, std::chrono::minutes(5));
  const std::chrono::duration<double> took = Clock::now() - start;
  const std::size_t threads = service.Scheduler().ThreadCount();
  service.Stop();
  server.Terminate();

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const double rate = done / took.count();
  const double limit = UnwrapLimit(cores);
  std::printf("logons:            %d of %d finished, %d failed\n", done, logons, failed);
  std::printf("logon threads:     %zu (at most %d in flight)\n", threads, inFlight);
  std::printf("time:              %.3f s\n", took.count());
  std::printf("rate:              %.1f logons/s\n", rate);
  std::printf("limit (%u cores):   %.1f key unwraps/s\n", cores, limit);
  std::printf("ratio:             %.2f\n", rate / limit);
  return finished && failed == 0 ? 0 : 1;
}
