// The server search: a pool of probe workers walks an address list; each probe pings the
// address, looks its name up and runs the logon's status check against it. Results reach the
// caller on its main thread, one per address in the order the probes end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/timeout.h"
#include "core/discovery/search_ranges.h"
#include "core/platform/cancellation.h"
#include "core/platform/icmp_echo.h"
#include "core/platform/tcp_socket.h"
#include "core/session/logon_environment.h"
#include "core/wire/main_thread.h"

namespace qrv {

class TAuthThread;
class TQRVConnectionManager;
class OptionsStore;

// FStatus of a probe.
enum class ProbeStatus : std::int32_t {
  kNoAnswer = 0,     // the address did not answer the ping
  kNoServer = 1,     // it answered, but no server spoke the logon's opening exchange
  kServerFound = 2,  // a server answered
};

struct ProbeResult {
  std::size_t index = 0;  // in the address list
  std::string FIP;
  std::string FComputerName;  // the looked-up name, or FIP when none (or none valid) came
  ProbeStatus FStatus = ProbeStatus::kNoAnswer;
};

inline constexpr Timeout kScanPingTimeout = std::chrono::milliseconds(3000);
// A reverse look-up gives up after this; Cancel waits no longer for one either.
inline constexpr Timeout kReverseLookupTimeout = std::chrono::seconds(2);
inline constexpr int kMinScanThreads = 1;
inline constexpr int kMaxScanThreads = 256;

// The worker count for option 36's value: 1 to 256.
int ClampScanThreads(int threads) noexcept;

struct ScanSettings {
  AddressList addresses;
  int threads = 32;  // clamped to 1..256, and never more than there are addresses
  std::uint16_t port = 5650;
  // The ping of a probe; empty: an echo through the search's one ICMP socket.
  std::function<bool(const std::string& address, const platform::Cancellation& cancel)> ping;
  // Reverse look-ups (and nothing else: the probe connects to the address itself).
  const platform::IHostResolver* resolver = &platform::SystemResolver();
  Timeout pingTimeout = kScanPingTimeout;
  Timeout reverseLookupTimeout = kReverseLookupTimeout;
};

// Called on the main thread.
struct ScanEvents {
  // Every address, when its probe has ended (status 0 included).
  std::function<void(const ProbeResult&)> probeEnded;
  // Once, when no ICMP socket could be opened: the search ends without probing.
  std::function<void()> icmpUnavailable;
  // Once, after the last probe ended (every address, or the running ones after Cancel).
  std::function<void(bool cancelled)> finished;
};

class ServerScanner {
 public:
  // logon: the status check's environment (route, security level); its ping is replaced (the
  // probe has pinged already). It and the main thread must outlive the scanner.
  ServerScanner(ScanSettings settings, const LogonEnvironment& logon, IMainThread& mainThread,
                ScanEvents events);
  // Cancels and waits for the workers. Events not yet delivered may still be queued on the
  // main thread: they hold no reference to the scanner.
  ~ServerScanner();

  ServerScanner(const ServerScanner&) = delete;
  ServerScanner& operator=(const ServerScanner&) = delete;

  // Starts the workers (main thread). An empty list finishes at once.
  void Start();
  // Any thread: starts no more probes and stops the running ones (their connections aborted,
  // ping and look-up waits cut). finished follows once they have ended.
  void Cancel() noexcept;
  bool Cancelled() const noexcept { return cancel_.IsCancelled(); }
  // Waits until every worker has ended (any thread but a worker).
  void Wait();

  std::size_t AddressCount() const noexcept { return settings_.addresses.Size(); }
  int Workers() const noexcept { return workers_; }
  // Probes running now, and the most that ran at once.
  int Running() const noexcept { return running_.load(); }
  int PeakRunning() const noexcept { return peak_.load(); }

 private:
  struct Shared;
  void Work(std::size_t slot);
  ProbeResult Probe(std::size_t index, std::size_t slot);

  ScanSettings settings_;
  LogonEnvironment logon_;
  IMainThread& mainThread_;
  std::shared_ptr<Shared> shared_;  // the events, shared with what is queued on the main thread
  std::unique_ptr<platform::IcmpEchoSocket> icmp_;
  platform::Cancellation cancel_;
  int workers_ = 0;
  std::atomic<std::size_t> next_{0};
  std::atomic<int> running_{0};
  std::atomic<int> peak_{0};
  std::atomic<int> active_{0};  // workers not yet ended
  std::mutex checksMutex_;
  std::vector<TAuthThread*> checks_;  // the status check each worker runs now, or null
  std::vector<std::thread> threads_;
};

// The peer host "Add" gives a found server: the name when it resolves, through the same
// resolver, to the address it was found at; the address otherwise (a name that points
// elsewhere would send the entry's logons to another computer).
std::string AddedPeerHost(const std::string& name, const std::string& address,
                          const platform::IHostResolver& resolver);

// Adds one entry per result to the book's current group: a new ConnectionID, the options'
// defaults, caption = the name, peer host as AddedPeerHost chooses, and the port the search
// found the server on. Main thread. The caller
// saves the book and refreshes what shows it.
void AddFoundServers(TQRVConnectionManager& book, const OptionsStore& options,
                     const std::vector<ProbeResult>& servers, std::uint16_t port,
                     const platform::IHostResolver& resolver);

}  // namespace qrv
