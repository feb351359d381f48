// Logons for the command-line client: the console's logon service on a main thread that the
// command drives itself, answering the service's questions from the command's options. A
// command that needs a server logs on through it first, the entry's cascade hops included.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addressbook/connection.h"
#include "exit_status.h"
#include "platform/ansi_code_page.h"
#include "session/logon_outcome.h"
#include "session/logon_service.h"
#include "wire/main_thread.h"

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
  // refuseWeak: refuse weak encryption whatever the option says.
  explicit CliLogon(CliContext& context, bool refuseWeak = false);
  ~CliLogon();  // stops what still runs and takes the services from the address book

  CliLogon(const CliLogon&) = delete;
  CliLogon& operator=(const CliLogon&) = delete;

  // Logs the entry on (or, without needLogon, checks it) and waits for the outcome. The
  // password is sent when given, else the entry's saved one. Throws CliError when the
  // attempt cannot even start (a logon for the entry runs already).
  LogonRun Run(const ConnectionPtr& entry, const std::optional<std::string>& password,
               bool needLogon);

  // Run, then a CliError with the exit status the outcome means unless the entry is logged
  // on: 3 not reachable, 4 the logon (of the entry or one of its hops) refused, 1 else.
  LogonRun LogOn(const ConnectionPtr& entry, const std::optional<std::string>& password);

 private:
  // Longer than any logon can take with its timeouts, hops included; reached only when
  // something is broken.
  static constexpr std::chrono::minutes kPatience{10};

  CliContext& context_;
  platform::AnsiCodePage codePage_;
  QueuedMainThread mainThread_;
  std::vector<AttemptReport> attempts_;  // of the run in hand, main thread only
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
