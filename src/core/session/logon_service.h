// LogonService: the record services a program gives its connection records. TryLogin starts
// a logon (or status check) on the logon scheduler, first logging on to the cascade hops the
// entry's route lacks, nearest first; the logon-completion handler then applies the outcome
// to the record on the main thread and asks the questions the outcome raises through
// callbacks, which the GUI answers with dialogs and the CLI from its options.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/addressbook/connection.h"
#include "core/addressbook/logon_request.h"
#include "core/addressbook/record_services.h"
#include "core/session/auth_thread.h"
#include "core/session/logon_environment.h"
#include "core/session/logon_scheduler.h"
#include "core/wire/main_thread.h"

namespace qrv {

// The answer to "this entry needs a password".
struct PasswordAnswer {
  std::string password;  // UTF-8
  bool savePassword = false;
  bool autoLogin = false;  // only kept together with savePassword
};

// The answer to "this entry needs a Windows account".
struct AccountAnswer {
  std::string user;
  std::string domain;
  std::string password;
  std::string loginList;   // the user names offered next time, as comma text
  std::string domainList;  // the domains offered next time, as comma text
};

// Everything here runs on the main thread; each may be empty.
struct LogonCallbacks {
  // The server refused the entry's password, or a hop to log on has none. Empty = cancel.
  std::function<std::optional<PasswordAnswer>(TQRVConnection&)> askPassword;
  // The server refused the entry's Windows account. Empty = cancel.
  std::function<std::optional<AccountAnswer>(TQRVConnection&)> askAccount;
  // Starts the mode that was asked to follow a successful logon.
  std::function<void(TQRVConnection&, Mode action)> startAction;
  // After the outcome of every attempt (a hop's included) was applied to its record: for
  // programs that report what happened, such as the CLI.
  std::function<void(TQRVConnection&, const TAuthThread&)> onAttemptEnded;
};

class LogonEndedRegistry;

// Ends a subscription to logon ends when destroyed or reset; may outlive the service.
class LogonSubscription {
 public:
  LogonSubscription() = default;
  LogonSubscription(std::weak_ptr<LogonEndedRegistry> registry, std::uint64_t id)
      : registry_(std::move(registry)), id_(id) {}
  ~LogonSubscription() { Reset(); }
  LogonSubscription(LogonSubscription&& other) noexcept;
  LogonSubscription& operator=(LogonSubscription&& other) noexcept;
  LogonSubscription(const LogonSubscription&) = delete;
  LogonSubscription& operator=(const LogonSubscription&) = delete;

  // Main thread: the handler is not called again, also not by a notification in progress.
  void Reset() noexcept;
  bool Active() const noexcept { return id_ != 0; }

 private:
  std::weak_ptr<LogonEndedRegistry> registry_;
  std::uint64_t id_ = 0;
};

using LogonEndedHandler = std::function<void(TQRVConnection&)>;

class LogonService final : public IRecordServices {
 public:
  // mainThread runs the completion handler and the callbacks.
  LogonService(IMainThread& mainThread, LogonEnvironment environment, LogonCallbacks callbacks,
               std::size_t maxThreads = LogonScheduler::kMaxLogonThreads);
  // Main thread: stops every logon and waits for the logon threads.
  ~LogonService() override;

  LogonService(const LogonService&) = delete;
  LogonService& operator=(const LogonService&) = delete;

  // Main thread. False, nothing started, when a logon for the record runs already (or the
  // record is not owned by a shared pointer). Otherwise clears LogedIn and Connected, sets
  // FLoggin, queues the logon and returns true. The password sent is the one LogonRequest
  // describes.
  bool TryLogin(TQRVConnection& record, const LogonRequest& request) override;
  bool SendWakeOnLan(TQRVConnection& record) override;

  // Main thread: a logon with a Windows account from the start, as the completion handler
  // starts one after the user named the account: the answer's lists go into the record, the
  // attempt sends the account to a server that asks for one and the request's password (as
  // given) to a server that asks for a password; the request always logs on. False, nothing
  // started, as for TryLogin.
  bool TryLoginAs(TQRVConnection& record, const LogonRequest& request, AccountAnswer account);

  // Main thread: handler runs on the main thread each time the logons of the record (null:
  // of every record) are over: the attempt was applied, its questions answered, and no
  // further attempt for the record followed (FLoggin is clear). A record that another
  // entry's logon used as a cascade hop counts once that logon is done with it.
  [[nodiscard]] LogonSubscription SubscribeLogonEnded(const TQRVConnection* record,
                                                      LogonEndedHandler handler);

  // Main thread: ends every logon now (nothing more is reported) and joins the threads.
  void Stop();

  const LogonEnvironment& Environment() const noexcept { return environment_; }
  const LogonScheduler& Scheduler() const noexcept { return scheduler_; }

 private:
  class Chain;
  struct Request;

  bool Start(const ConnectionPtr& record, Request request);
  // The logon-completion handler (main thread). For the entry a TryLogin was made for;
  // the chain applies a hop's outcome with hop set, which asks nothing and starts nothing.
  void Complete(TAuthThread& thread, bool hop);
  // Complete's work on the record, before the subscribers hear of the end.
  void Apply(TAuthThread& thread, bool hop);
  void Redraw(TQRVConnection& record);
  // Main thread: tells the subscribers that the record's logons are over, unless another
  // logon for it runs already.
  void NotifyEnded(TQRVConnection& record);

  // From a logon thread: runs the function on the main thread and waits for its result.
  // Empty when the service stops meanwhile.
  std::optional<PasswordAnswer> AskPasswordOnMain(const ConnectionPtr& record);
  // From a logon thread: runs the function on the main thread later, if the service is
  // still there then.
  void PostToMain(std::function<void()> function);

  IMainThread& mainThread_;
  const LogonEnvironment environment_;
  const LogonCallbacks callbacks_;
  LogonScheduler scheduler_;
  std::shared_ptr<LogonEndedRegistry> endedRegistry_;

  // Woken when a question is answered or the service stops.
  std::mutex questionMutex_;
  std::condition_variable questionAnswered_;
  std::atomic<bool> stopping_{false};

  // Main thread only: functions posted earlier check it before touching the service.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qrv
