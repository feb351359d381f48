// TryLogin, the logon chain through an entry's cascade hops, and the completion handler.
#include "core/session/logon_service.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/session/reachability.h"

namespace qrv {
namespace {

void Wipe(std::string& secret) noexcept {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

void StorePasswordAnswer(TQRVConnection& record, const PasswordAnswer& answer) {
  record.Edit([&](ConnectionSettings& settings) {
    settings.SavePassword = answer.savePassword;
    // Logging on by itself needs the saved password.
    settings.AutoLogin = answer.savePassword && answer.autoLogin;
    record.SetPassword(settings, answer.password);
  });
}

void Fire(const TQRVConnection::LogonEvent& event, TQRVConnection& record) {
  if (event) event(record);
}

// A hop whose key is gone or revoked cannot prove itself to its server.
bool HoldsUsableKey(const TQRVConnection& record) {
  const SessionKeyHandle key = record.SecretKey();
  return key && !key->IsRevoked();
}

}  // namespace

// The subscribers to logon ends, shared with the subscriptions so that one may outlive the
// service. Main thread only.
class LogonEndedRegistry {
 public:
  struct Entry {
    std::uint64_t id = 0;
    const TQRVConnection* record = nullptr;  // null: every record
    LogonEndedHandler handler;
    bool active = true;
  };

  std::uint64_t Add(const TQRVConnection* record, LogonEndedHandler handler) {
    auto entry = std::make_shared<Entry>();
    entry->id = nextId_++;
    entry->record = record;
    entry->handler = std::move(handler);
    entries_.push_back(entry);
    return entry->id;
  }

  void Remove(std::uint64_t id) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [id](const auto& entry) { return entry->id == id; });
    if (found == entries_.end()) return;
    (*found)->active = false;
    entries_.erase(found);
  }

  // A handler may subscribe or unsubscribe others (itself included) while it runs.
  void Notify(TQRVConnection& record) {
    std::vector<std::shared_ptr<Entry>> matching;
    for (const auto& entry : entries_)
      if (entry->record == nullptr || entry->record == &record) matching.push_back(entry);
    for (const auto& entry : matching)
      if (entry->active) entry->handler(record);
  }

 private:
  std::vector<std::shared_ptr<Entry>> entries_;
  std::uint64_t nextId_ = 1;
};

LogonSubscription::LogonSubscription(LogonSubscription&& other) noexcept
    : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}

LogonSubscription& LogonSubscription::operator=(LogonSubscription&& other) noexcept {
  if (this != &other) {
    Reset();
    registry_ = std::move(other.registry_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void LogonSubscription::Reset() noexcept {
  if (id_ == 0) return;
  if (const auto registry = registry_.lock()) registry->Remove(id_);
  id_ = 0;
}

// What one TryLogin asked for, the password resolved to the one sent.
struct LogonService::Request {
  LogonRequest logon;
  std::optional<AccountAnswer> account;
};

// The work of one TryLogin on a logon thread: first a logon to every hop of the entry's
// route that holds no key, nearest first (a hop further out is reached through the nearer
// ones, so they need their keys first), then the entry's own attempt. A hop that another
// logon is busy with parks the chain until that logon ends. A hop that cannot log on leaves
// the route without a key, so the entry's attempt fails on its route as any other would.
class LogonService::Chain final : public ILogonJob, public std::enable_shared_from_this<Chain> {
 public:
  Chain(LogonService& service, ConnectionPtr target, Request request)
      : service_(service), target_(std::move(target)), request_(std::move(request)) {}
  ~Chain() override {
    Wipe(request_.logon.password);
    if (request_.account) Wipe(request_.account->password);
  }

  void Run() override {
    if (!planned_) PlanHops();
    while (!hopFailed_ && nextHop_ < hops_.size()) {
      if (Stopped()) return;
      const ConnectionPtr hop = hops_[nextHop_];
      if (!HoldsUsableKey(*hop)) {
        if (!service_.scheduler_.ClaimOrPark(*hop, shared_from_this())) return;
        // Another chain may have logged it on while this one waited.
        if (!HoldsUsableKey(*hop)) hopFailed_ = !LogOnHop(hop);
        // The hop stays claimed until its results (posted before this) are applied on the main
        // thread: released earlier, a status check of the hop could start in between and be
        // overwritten by this older result.
        LogonService& service = service_;
        service.PostToMain([&service, hop] {
          service.scheduler_.Release(*hop);
          service.NotifyEnded(*hop);
        });
      }
      ++nextHop_;
    }
    auto thread = std::make_shared<TAuthThread>(target_, request_.logon, service_.environment_);
    if (request_.account) {
      thread->FAuthUser = request_.account->user;
      thread->FAuthDomain = request_.account->domain;
      thread->FAuthPassword = request_.account->password;
    }
    if (!RunAttempt(thread)) return;
    LogonService& service = service_;
    service.PostToMain([&service, thread] { service.Complete(*thread, false); });
  }

  void Stop() noexcept override {
    std::scoped_lock lock(mutex_);
    stopped_ = true;
    if (current_) current_->Stop();
  }

 private:
  bool Stopped() {
    std::scoped_lock lock(mutex_);
    return stopped_;
  }

  void PlanHops() {
    planned_ = true;
    // A status check never logs on, not even to a hop: a hop without a key fails the route,
    // which the entry's own attempt then reports.
    if (!request_.logon.needLogon) return;
    const PlannedRoute route = PlanRoute(*target_, service_.environment_.route, false);
    if (!route.Ok()) return;  // the entry's own attempt reports the broken route
    for (auto hop = route.hops.rbegin(); hop != route.hops.rend(); ++hop) {
      if (!hop->needsLogon) continue;
      if (ConnectionPtr record =
              service_.environment_.route.lookup.FindByInternalId(hop->internalId)) {
        hops_.push_back(std::move(record));
      }
    }
  }

  // Runs the attempt on this thread; false when the chain was stopped before or during it.
  bool RunAttempt(const std::shared_ptr<TAuthThread>& thread) {
    {
      std::scoped_lock lock(mutex_);
      if (stopped_) return false;
      current_ = thread;
    }
    thread->Run();
    std::scoped_lock lock(mutex_);
    current_.reset();
    return !stopped_;
  }

  // A hop logs on with its own stored password; when it has none, or the server refuses
  // it, the user is asked (if this TryLogin may ask) and the hop tries again.
  bool LogOnHop(const ConnectionPtr& hop) {
    std::string password = hop->GetPassword();
    if (password.empty() && request_.logon.allowInteract) {
      std::optional<PasswordAnswer> answer = service_.AskPasswordOnMain(hop);
      if (!answer) return false;
      password = std::move(answer->password);
    }
    for (;;) {
      LogonRequest logon = LogonRequest().NeedLogon(true).Password(password);
      auto thread = std::make_shared<TAuthThread>(hop, logon, service_.environment_);
      Wipe(logon.password);
      const bool ran = RunAttempt(thread);
      Wipe(password);
      if (!ran) return false;
      LogonService& service = service_;
      service.PostToMain([&service, thread] { service.Complete(*thread, true); });
      if (thread->LogedOn) return true;
      if (!thread->FNeedPassword || !request_.logon.allowInteract) return false;
      std::optional<PasswordAnswer> answer = service_.AskPasswordOnMain(hop);
      if (!answer) return false;
      password = std::move(answer->password);
    }
  }

  LogonService& service_;
  const ConnectionPtr target_;
  Request request_;
  // Touched only by the thread running the chain (one at a time).
  bool planned_ = false;
  std::vector<ConnectionPtr> hops_;  // nearest first
  std::size_t nextHop_ = 0;
  bool hopFailed_ = false;

  std::mutex mutex_;  // guards stopped_ and current_ against Stop from another thread
  bool stopped_ = false;
  std::shared_ptr<TAuthThread> current_;
};

LogonService::LogonService(IMainThread& mainThread, LogonEnvironment environment,
                           LogonCallbacks callbacks, std::size_t maxThreads)
    : mainThread_(mainThread),
      environment_(std::move(environment)),
      callbacks_(std::move(callbacks)),
      scheduler_(maxThreads),
      endedRegistry_(std::make_shared<LogonEndedRegistry>()) {}

LogonService::~LogonService() {
  Stop();
}

void LogonService::Stop() {
  {
    std::scoped_lock lock(questionMutex_);
    stopping_ = true;
  }
  questionAnswered_.notify_all();
  scheduler_.Stop();
}

bool LogonService::TryLogin(TQRVConnection& record, const LogonRequest& logon) {
  const ConnectionPtr shared = record.weak_from_this().lock();
  if (!shared) {
    Log(LogLevel::kError,
        "logon to \"" + record.Settings()->Caption + "\": the record has no owner");
    return false;
  }
  Request request{logon, std::nullopt};
  if (logon.useCustomPassword) {
    if (logon.password.empty()) request.logon.password = record.GetPassword();
  } else {
    Wipe(request.logon.password);
    if (record.Settings()->AutoLogin) request.logon.password = record.GetPassword();
  }
  return Start(shared, std::move(request));
}

bool LogonService::TryLoginAs(TQRVConnection& record, const LogonRequest& logon,
                              AccountAnswer account) {
  const ConnectionPtr shared = record.weak_from_this().lock();
  if (!shared) return false;
  std::string loginList = account.loginList;
  std::string domainList = account.domainList;
  Request request{logon, std::move(account)};
  request.logon.needLogon = true;
  if (!Start(shared, std::move(request))) return false;
  // The logon threads never read the lists.
  record.Edit([&](ConnectionSettings& settings) {
    settings.FLoginList = std::move(loginList);
    settings.FDomainList = std::move(domainList);
  });
  return true;
}

bool LogonService::Start(const ConnectionPtr& record, Request request) {
  if (stopping_ || !scheduler_.Claim(*record)) return false;
  record->LogedIn = false;
  record->Connected = false;
  const bool needLogon = request.logon.needLogon;
  scheduler_.Submit(std::make_shared<Chain>(*this, record, std::move(request)));
  if (needLogon) Redraw(*record);
  return true;
}

bool LogonService::SendWakeOnLan(TQRVConnection& record) {
  return qrv::SendWakeOnLan(record, {}, *environment_.route.resolver);
}

void LogonService::Redraw(TQRVConnection& record) {
  if (record.OnRedrawRequest) record.OnRedrawRequest(record);
}

LogonSubscription LogonService::SubscribeLogonEnded(const TQRVConnection* record,
                                                    LogonEndedHandler handler) {
  return LogonSubscription(endedRegistry_, endedRegistry_->Add(record, std::move(handler)));
}

void LogonService::NotifyEnded(TQRVConnection& record) {
  if (record.FLoggin || stopping_) return;
  // Held while the handlers run: one of them may drop the last other reference.
  const std::shared_ptr<LogonEndedRegistry> registry = endedRegistry_;
  const ConnectionPtr keep = record.weak_from_this().lock();
  registry->Notify(record);
}

void LogonService::PostToMain(std::function<void()> function) {
  mainThread_.Post([alive = std::weak_ptr<int>(alive_), function = std::move(function)] {
    if (!alive.expired()) function();
  });
}

std::optional<PasswordAnswer> LogonService::AskPasswordOnMain(const ConnectionPtr& record) {
  struct Slot {
    bool done = false;
    std::optional<PasswordAnswer> answer;
  };
  const auto slot = std::make_shared<Slot>();
  PostToMain([this, slot, record] {
    std::optional<PasswordAnswer> answer;
    if (callbacks_.askPassword && !stopping_) answer = callbacks_.askPassword(*record);
    if (answer) StorePasswordAnswer(*record, *answer);
    {
      std::scoped_lock lock(questionMutex_);
      slot->answer = std::move(answer);
      slot->done = true;
    }
    questionAnswered_.notify_all();
  });
  std::unique_lock lock(questionMutex_);
  questionAnswered_.wait(lock, [&] { return slot->done || stopping_; });
  if (!slot->done) return std::nullopt;
  return std::move(slot->answer);
}

void LogonService::Complete(TAuthThread& thread, bool hop) {
  Apply(thread, hop);
  if (!hop) NotifyEnded(*thread.QRVConnection);
}

void LogonService::Apply(TAuthThread& thread, bool hop) {
  TQRVConnection& record = *thread.QRVConnection;
  if (!hop) scheduler_.Release(record);  // a chain releases its hops itself
  record.Connected = thread.ServerExists;
  record.LogedIn = thread.LogedOn;
  record.FPing = thread.FPinged;
  if (!thread.FNeedLogon) {
    if (callbacks_.onAttemptEnded) callbacks_.onAttemptEnded(record, thread);
    Redraw(record);
    return;
  }
  record.IdleCount = 0;
  if (!thread.ServerExists) {
    record.Connected = false;
    if (callbacks_.onAttemptEnded) callbacks_.onAttemptEnded(record, thread);
    Fire(record.FOnLogonFailed, record);
    Redraw(record);
    return;
  }
  if (thread.LogedOn) {
    record.FQRVServerVersion = thread.FQRVServerVersion;
    record.FProtocolVersion = thread.FProtocolVersion;
  }
  if (callbacks_.onAttemptEnded) callbacks_.onAttemptEnded(record, thread);
  if (thread.LogedOn) {
    if (!hop && thread.FNextAction && callbacks_.startAction) {
      callbacks_.startAction(record, *thread.FNextAction);
    }
    Fire(record.FOnLogonSuccess, record);
  } else if (!hop && thread.FAllowInteract && thread.FNeedPassword) {
    std::optional<PasswordAnswer> answer;
    if (callbacks_.askPassword) answer = callbacks_.askPassword(record);
    if (answer) {
      StorePasswordAnswer(record, *answer);
      Wipe(answer->password);
      Start(record.shared_from_this(), Request{LogonRequest()
                                                   .NeedLogon(true)
                                                   .NextAction(thread.FNextAction)
                                                   .AllowInteract(true)
                                                   .Password(record.GetPassword()),
                                               std::nullopt});
    } else {
      Fire(record.FOnLogonFailed, record);
    }
  } else if (!hop && thread.FAllowInteract && thread.FNeedDomain) {
    std::optional<AccountAnswer> answer;
    if (callbacks_.askAccount) answer = callbacks_.askAccount(record);
    if (answer) {
      record.Edit([&](ConnectionSettings& settings) {
        settings.FLoginList = answer->loginList;
        settings.FDomainList = answer->domainList;
      });
      Start(
          record.shared_from_this(),
          Request{LogonRequest().NeedLogon(true).NextAction(thread.FNextAction).AllowInteract(true),
                  std::move(answer)});
    } else {
      Fire(record.FOnLogonFailed, record);
    }
  }
  Redraw(record);
}

}  // namespace qrv
