// The search's workers and their probes.
#include "core/discovery/server_scanner.h"

#include <algorithm>

#include "core/addressbook/connection_manager.h"
#include "core/addressbook/logon_request.h"
#include "core/addressbook/options_store.h"
#include "core/base/log.h"
#include "core/session/auth_thread.h"
#include "core/session/logon_messages.h"

namespace qrv {

int ClampScanThreads(int threads) noexcept {
  return std::clamp(threads, kMinScanThreads, kMaxScanThreads);
}

// The events sit behind a shared_ptr, so lambdas queued on the main thread keep them alive even
// after the scanner has been destroyed.
struct ServerScanner::Shared {
  ScanEvents events;
};

ServerScanner::ServerScanner(ScanSettings settings, const LogonEnvironment& logon,
                             IMainThread& mainThread, ScanEvents events)
    : settings_(std::move(settings)),
      logon_(logon),
      mainThread_(mainThread),
      shared_(std::make_shared<Shared>(Shared{std::move(events)})) {
  // The probe has pinged already: the status check's own ping answers yes at once.
  logon_.ping = [](const std::string&) { return true; };
  // Example: 32 threads and 10 addresses give 10 workers, and an empty list gives 0. Start relies
  // on 0 to finish without spawning anything.
  workers_ = static_cast<int>(std::min<std::size_t>(
      static_cast<std::size_t>(ClampScanThreads(settings_.threads)), settings_.addresses.Size()));
}

ServerScanner::~ServerScanner() {
  Cancel();
  Wait();
}

void ServerScanner::Start() {
  const auto shared = shared_;
  // The ICMP socket is opened only when no ping function is given. If it cannot be opened and
  // there is work, icmpUnavailable and then finished(false) are posted, and no worker starts.
  if (!settings_.ping) {
    icmp_ = std::make_unique<platform::IcmpEchoSocket>();
    if (icmp_->Opened() == platform::IcmpEchoSocket::Kind::kNone && workers_ > 0) {
      mainThread_.Post([shared] {
        if (shared->events.icmpUnavailable) shared->events.icmpUnavailable();
        if (shared->events.finished) shared->events.finished(false);
      });
      return;
    }
  }
  if (workers_ == 0) {
    mainThread_.Post([shared] {
      if (shared->events.finished) shared->events.finished(false);
    });
    return;
  }
  // One check slot per worker is made before any thread starts, so Probe can write its slot
  // without the vector reallocating. active_ is set first, so no early finisher can see zero too
  // soon.
  checks_.assign(static_cast<std::size_t>(workers_), nullptr);
  active_ = workers_;
  threads_.reserve(static_cast<std::size_t>(workers_));
  for (int i = 0; i < workers_; ++i) {
    try {
      threads_.emplace_back([this, i] { Work(static_cast<std::size_t>(i)); });
    } catch (const std::system_error& error) {
      // Fewer workers than asked for: the ones running take every address.
      Log(LogLevel::kWarning, std::string("server search: no thread for a probe: ") + error.what());
      // A worker that could not be created counts itself out. If it was the last one counted, no
      // worker is left to post finished, so it is posted here.
      if (--active_ == 0) {
        const bool cancelled = Cancelled();
        mainThread_.Post([shared, cancelled] {
          if (shared->events.finished) shared->events.finished(cancelled);
        });
      }
    }
  }
}

void ServerScanner::Cancel() noexcept {
  // The flag is set first so workers take no new addresses, then ICMP waits are woken. Running
  // checks are stopped under checksMutex_ because each check lives on its Probe's stack.
  cancel_.Cancel();
  if (icmp_) icmp_->WakeAll();
  std::scoped_lock lock(checksMutex_);
  for (TAuthThread* check : checks_)
    if (check != nullptr) check->Stop();
}

void ServerScanner::Wait() {
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

void ServerScanner::Work(std::size_t slot) {
  const auto shared = shared_;
  const std::size_t count = settings_.addresses.Size();
  for (;;) {
    if (Cancelled()) break;
    // The atomic increment hands each index to exactly one worker. Indexes at or past the count
    // end the worker.
    const std::size_t index = next_++;
    if (index >= count) break;
    const int now = ++running_;
    int peak = peak_.load();
    // Raises peak_ only while now is larger. A failed compare_exchange_weak reloads peak and
    // retries.
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
    ProbeResult result = Probe(index, slot);
    --running_;
    mainThread_.Post([shared, result = std::move(result)] {
      if (shared->events.probeEnded) shared->events.probeEnded(result);
    });
  }
  // Only the last worker to end posts finished, so it arrives once.
  if (--active_ == 0) {
    const bool cancelled = Cancelled();
    mainThread_.Post([shared, cancelled] {
      if (shared->events.finished) shared->events.finished(cancelled);
    });
  }
}

ProbeResult ServerScanner::Probe(std::size_t index, std::size_t slot) {
  ProbeResult result;
  result.index = index;
  result.FIP = settings_.addresses.At(index);
  result.FComputerName = result.FIP;
  try {
    // A ping that does not answer, or a cancel, leaves the status at kNoAnswer.
    const bool answered = settings_.ping ? settings_.ping(result.FIP, cancel_)
                                         : icmp_->Echo(result.FIP, settings_.pingTimeout, &cancel_);
    if (!answered || Cancelled()) return result;
    result.FStatus = ProbeStatus::kNoServer;
    // A look-up whose answer is not a valid host name leaves FComputerName as the address.
    const std::string name = platform::ReverseResolveWithin(
        *settings_.resolver, result.FIP, settings_.reverseLookupTimeout, &cancel_);
    if (IsValidHostName(name)) result.FComputerName = name;
    if (Cancelled()) return result;

    // The status check goes to the address itself: a name may stand for another computer.
    const ConnectionPtr record = TQRVConnection::Create(nullptr);
    record->Edit([&](ConnectionSettings& settings) {
      settings.Caption = result.FComputerName;
      settings.PeerHost = result.FIP;
      settings.FPort = settings_.port;
    });
    TAuthThread check(record, LogonRequest(), logon_);
    {
      std::scoped_lock lock(checksMutex_);
      // Publishing the check under the lock and then rechecking Cancelled covers a Cancel that ran
      // before the slot was set.
      checks_[slot] = &check;
      if (Cancelled()) check.Stop();
    }
    check.Run();
    {
      std::scoped_lock lock(checksMutex_);
      // The slot is cleared before check goes out of scope, so Cancel never stops a destroyed
      // object.
      checks_[slot] = nullptr;
    }
    // A server answers the status check with 0 or 1; a peer that sends anything else in its
    // place (whatever listens on the port and writes bytes) is no server.
    if (check.ServerExists && (check.FLogonStatus == 0 || check.FLogonStatus == kLogonAccepted))
      result.FStatus = ProbeStatus::kServerFound;
  } catch (const std::exception& error) {
    // A throwing probe keeps the status it had reached: after a ping answered, that is kNoServer.
    Log(LogLevel::kWarning,
        "server search: the probe of " + result.FIP + " failed: " + error.what());
  }
  return result;
}

std::string AddedPeerHost(const std::string& name, const std::string& address,
                          const platform::IHostResolver& resolver) {
  // An empty name, a name equal to the address, or an invalid name needs no forward look-up. A
  // look-up that throws also falls back to the address.
  if (name.empty() || name == address || !IsValidHostName(name)) return address;
  std::vector<std::string> addresses;
  try {
    addresses = platform::ResolveWithin(resolver, name, kReverseLookupTimeout, nullptr);
  } catch (const std::exception&) {
    return address;
  }
  return std::find(addresses.begin(), addresses.end(), address) != addresses.end() ? name : address;
}

void AddFoundServers(TQRVConnectionManager& book, const OptionsStore& options,
                     const std::vector<ProbeResult>& servers, std::uint16_t port,
                     const platform::IHostResolver& resolver) {
  for (const ProbeResult& server : servers) {
    const ConnectionPtr record = TQRVConnection::Create(book.Cipher());
    // The defaults are applied before the edit, so the caption, host, port and group set next
    // override them.
    record->ResetDefaultOptions(options);
    const std::string host = AddedPeerHost(server.FComputerName, server.FIP, resolver);
    record->Edit([&](ConnectionSettings& settings) {
      settings.Caption = server.FComputerName;
      settings.PeerHost = host;
      settings.FPort = port;
      settings.FParentGroupId = book.CurrentGroupId();
    });
    book.AddConnection(record);
  }
}

}  // namespace qrv
