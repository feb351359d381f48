// Logons for the command-line client: the console's logon service on the session's main
// thread, answering the service's questions from the command's options. CliSession logs on
// through it, the entry's cascade hops included.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/account_input.h"
#include "cli/exit_status.h"
#include "core/addressbook/connection.h"
#include "core/session/logon_outcome.h"
#include "core/session/logon_service.h"
#include "core/session/session_environment.h"
#include "core/wire/main_thread.h"

namespace qrv::cli {

class CliContext;

// What one attempt came to, for one record (the entry or one of its hops).
struct AttemptReport {
  ConnectionPtr record;
  LogonOutcome outcome = LogonOutcome::kFailed;
  bool pinged = false;
  std::int32_t serverVersion = 0;  // 0: not reported
  std::int32_t protocolVersion = 0;
  std::optional<SessionCipher> cipher;
  std::string error;  // what ended it early, if anything did
};

// The attempts of one logon or status check: the hops' first, nearest first, then the
// entry's own (the last one).
struct LogonRun {
  std::vector<AttemptReport> attempts;
  const AttemptReport& Entry() const { return attempts.back(); }
};

class CliLogon {
 public:
  // The service runs on mainThread (the session's, which Run drives) with the session's
  // environment; refuseWeak: refuse weak encryption whatever the option says.
  CliLogon(CliContext& context, QueuedMainThread& mainThread, const SessionEnvironment& environment,
           bool refuseWeak);
  ~CliLogon();  // stops what still runs and takes the services from the address book

  CliLogon(const CliLogon&) = delete;
  CliLogon& operator=(const CliLogon&) = delete;

  // The Windows account for the entry's logons from now on: sent from the first attempt to
  // a server that asks for a Windows account. Without one, such a server is offered the
  // account the system keeps for this user, and the logon ends "needs account" when there
  // is none or the server refuses it. Hops log on with their passwords as always.
  void OfferAccount(std::optional<WindowsAccount> account) { account_ = std::move(account); }

  // Logs the entry on (or, without needLogon, checks it) and waits for the outcome. The
  // password is sent when given, else the entry's saved one. A logon with the offered
  // account that stands keeps its user and domain in the entry's lists (saved when the
  // entry is in the address book) and in the options optRemoteUserList and
  // optRemoteDomainList. Throws CliError when the
  // attempt cannot even start (a logon for the entry runs already).
  LogonRun Run(const ConnectionPtr& entry, const std::optional<std::string>& password,
               bool needLogon);

  // Run, then a CliError with the exit status the outcome means unless the entry is logged
  // on: 3 not reachable, 4 the logon (of the entry or one of its hops) refused, 1 else.
  LogonRun LogOn(const ConnectionPtr& entry, const std::optional<std::string>& password);

 private:
  CliContext& context_;
  QueuedMainThread& mainThread_;
  const SessionEnvironment& environment_;
  // Adds the account's names to the options that remember them, and saves the entry's
  // lists (already extended) when they changed.
  void RememberAccount(const ConnectionPtr& entry, bool listsChanged);

  std::vector<AttemptReport> attempts_;  // of the run in hand, main thread only
  std::optional<WindowsAccount> account_;
  std::unique_ptr<LogonService> service_;
};

// The exit status and message for a run whose entry is not logged on: 3 not reachable,
// 4 the logon refused, 1 anything else. For a route broken by a hop that could not log on,
// the hop's outcome decides.
struct LogonFailure {
  ExitStatus status = ExitStatus::kFailed;
  std::string message;
};
LogonFailure FailureOf(const LogonRun& run);
[[noreturn]] void ThrowLogonFailure(const LogonRun& run);

}  // namespace qrv::cli
