// The steps every session command of the command-line client takes, in one place: the
// password and Windows account of the options, the entry, the session environment, the logon
// (hops included), the main thread that the command drives until its work is done, and the
// outcome as an exit status.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/account_input.h"
#include "cli/command_arguments.h"
#include "cli/entry_resolver.h"
#include "cli/exit_status.h"
#include "cli/logon/cli_logon.h"
#include "core/base/error.h"
#include "core/session/server_route.h"
#include "core/session/session_environment.h"
#include "core/wire/main_thread.h"

namespace qrv::cli {

class CliContext;

class CliSession {
 public:
  // Reads the password the options give (--password, --password-file; none: the saved one),
  // resolves ENTRY (an entry or host[:port]) and reads the Windows account of --user and
  // --domain. Throws UsageError or CliError as those readers do. Commands without those
  // options have no password and no account to offer; a command whose --user means something
  // else passes readAccount false.
  CliSession(CliContext& context, const CommandArguments& arguments, const std::string& entry,
             bool readAccount = true);
  // Stops what still runs on the main thread, then the logons.
  ~CliSession();

  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // Refuse servers that demand weak keys whatever the option says; before LogOn or Check.
  void RefuseWeakEncryption() { refuseWeak_ = true; }

  // Logs the entry on, its cascade hops first; throws CliError with the exit status of the
  // outcome unless the logon stands (3 not reachable, 4 refused, 1 else).
  LogonRun LogOn();
  // A status check: the hops are logged on, the entry is only asked whether it answers and
  // knows this console; never a logon of the entry.
  LogonRun Check();

  // Runs the main thread until done() or the patience has passed; throws
  // CliError(kFailed, "<what> did not end") then.
  void RunUntil(const std::function<bool()>& done, std::string_view what);

  // Ends the command with the exit status the kind of error means (ExitStatusFor) and the
  // message: throws CliError.
  [[noreturn]] static void Fail(ErrorKind kind, const std::string& message);

  CliContext& Context() noexcept { return context_; }
  QueuedMainThread& MainThread() noexcept { return mainThread_; }
  const ResolvedEntry& Resolved() const noexcept { return entry_; }
  const ConnectionPtr& Entry() const noexcept { return entry_.record; }
  // The options' session environment, read on first use.
  const SessionEnvironment& Environment();
  // How this session's connections reach the server: the address book's cascades. Made on
  // first use and kept as long as the session, so workers may keep a reference to it.
  const RouteEnvironment& Route();

 private:
  CliLogon& Logons();

  CliContext& context_;
  std::optional<std::string> password_;
  ResolvedEntry entry_;
  std::optional<WindowsAccount> account_;
  bool refuseWeak_ = false;
  std::optional<SessionEnvironment> environment_;
  std::optional<RouteEnvironment> route_;  // refers to environment_
  QueuedMainThread mainThread_;
  std::unique_ptr<CliLogon> logons_;
};

}  // namespace qrv::cli
