// The command-line client's session steps.
#include "cli/cli_session.h"

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/password_input.h"
#include "core/addressbook/connection_manager.h"

namespace qrv::cli {

// The password is read in the initializer list, before the entry is resolved and before the
// account is read.
CliSession::CliSession(CliContext& context, const CommandArguments& arguments,
                       const std::string& entry, bool readAccount)
    : context_(context), password_(ReadPassword(arguments, context.In())) {
  // kAnyServer, unlike the book commands' kAddressBook scope, also lets ENTRY name a server that
  // is not in the book.
  entry_ = ResolveEntry(context.AddressBook(), context.Store(), entry, EntryScope::kAnyServer);
  // Reading the account is given the password that was just read, so it must come after it.
  if (readAccount) account_ = ReadAccount(arguments, password_);
}

CliSession::~CliSession() {
  // mainThread_, which logons_ was constructed with, is shut down before logons_ is released.
  mainThread_.ShutDown();
  logons_.reset();
}

const SessionEnvironment& CliSession::Environment() {
  // Read from the store once and cached; Route and Logons both use it.
  if (!environment_) environment_ = ReadSessionEnvironment(context_.Store());
  return *environment_;
}

const RouteEnvironment& CliSession::Route() {
  if (!route_) route_.emplace(Environment().Route(context_.AddressBook()));
  return *route_;
}

CliLogon& CliSession::Logons() {
  if (!logons_) {
    // Reported where it is used, like any option value that does not convert.
    if (!Environment().unknownCodePage.empty()) {
      // The warning is given at most once, when the logons are first created.
      context_.Warn("the code page \"" + Printable(Environment().unknownCodePage) +
                    "\" is unknown; WINDOWS-1252 is used");
    }
    logons_ = std::make_unique<CliLogon>(context_, mainThread_, Environment(), refuseWeak_);
    logons_->OfferAccount(account_);
  }
  return *logons_;
}

LogonRun CliSession::LogOn() {
  return Logons().LogOn(entry_.record, password_);
}

LogonRun CliSession::Check() {
  return Logons().Run(entry_.record, std::nullopt, false);
}

void CliSession::RunUntil(const std::function<bool()>& done, std::string_view what) {
  // Waits at most the environment's patience; false means that time ran out, and the command fails
  // with status 1 naming what was waited for.
  if (!mainThread_.RunUntil(done, Environment().patience)) {
    throw CliError(ExitStatus::kFailed, std::string(what) + " did not end");
  }
}

void CliSession::Fail(ErrorKind kind, const std::string& message) {
  // Uses the same mapping from error kind to exit status as the dispatcher uses for core errors.
  throw CliError(ExitStatusFor(kind), message);
}

}  // namespace qrv::cli
