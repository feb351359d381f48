// Logons for the command-line client.
#include "cli/logon/cli_logon.h"

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/options_store.h"
#include "core/session/account_names.h"

namespace qrv::cli {
namespace {

// The caption goes through Printable before it is quoted into a message.
std::string Quoted(const TQRVConnection& record) {
  return "\"" + Printable(record.Settings()->Caption) + "\"";
}

}  // namespace

CliLogon::CliLogon(CliContext& context, QueuedMainThread& mainThread,
                   const SessionEnvironment& environment, bool refuseWeak)
    : context_(context), mainThread_(mainThread), environment_(environment) {
  TQRVConnectionManager& book = context_.AddressBook();
  // The book's security level sets the logon settings; refuseWeak can only turn weak-encryption
  // refusal on, never off.
  LogonEnvironment logon = environment_.Logon(book, book.SecurityLevel());
  logon.refuseWeakEncryption = logon.refuseWeakEncryption || refuseWeak;

  LogonCallbacks callbacks;
  // Every password the command has was sent with the first attempt: a refused one is not
  // asked again, and a hop without a saved password has none (the questions get no answer).
  callbacks.askPassword = [](TQRVConnection&) { return std::optional<PasswordAnswer>(); };
  callbacks.askAccount = [](TQRVConnection&) { return std::optional<AccountAnswer>(); };
  // Called once per attempt, hops first and the entry last, in the order LogonRun documents;
  // shared_from_this keeps each record alive in the report.
  callbacks.onAttemptEnded = [this](TQRVConnection& record, const TAuthThread& thread) {
    attempts_.push_back({record.shared_from_this(), OutcomeOf(thread), thread.FPinged,
                         thread.FQRVServerVersion, thread.FProtocolVersion, thread.FCipher,
                         thread.FError});
  };
  service_ = std::make_unique<LogonService>(mainThread_, std::move(logon), callbacks);
  // Every address-book record uses this service until the destructor detaches it again.
  book.SetRecordServices(service_.get());
}

CliLogon::~CliLogon() {
  // The service is stopped before it is detached from the book, the reverse of the order of
  // construction.
  service_->Stop();
  context_.AddressBook().SetRecordServices(nullptr);
}

LogonRun CliLogon::Run(const ConnectionPtr& entry, const std::optional<std::string>& password,
                       bool needLogon) {
  // Cleared so the returned run holds only this logon's attempts.
  attempts_.clear();
  // An entry not in the address book (host:port) gets the services itself.
  entry->SetServices(service_.get());
  bool started = false;
  bool listsChanged = false;
  // With an offered account, the answer carries the entry's login and domain lists already
  // extended with the account's names; listsChanged records whether that extension added anything.
  if (needLogon && account_) {
    const std::shared_ptr<const ConnectionSettings> settings = entry->Settings();
    AccountAnswer answer{account_->user, account_->domain, account_->password,
                         RememberAccountName(settings->FLoginList, account_->user),
                         RememberAccountName(settings->FDomainList, account_->domain)};
    listsChanged =
        answer.loginList != settings->FLoginList || answer.domainList != settings->FDomainList;
    // A password not given is the saved one, as TryLogin takes it.
    const std::string sent = password.value_or(entry->GetPassword());
    started = service_->TryLoginAs(*entry, LogonRequest().AllowInteract(true).Password(sent),
                                   std::move(answer));
  } else {
    // Without an offered account, the custom password is the given one, or an empty string when
    // none was given.
    started = entry->TryLogin(LogonRequest()
                                  .NeedLogon(needLogon)
                                  .AllowInteract(true)
                                  .Password(password.value_or(std::string()))
                                  .UseCustomPassword(true));
  }
  // TryLogin or TryLoginAs returning false means a logon for this entry is already running.
  if (!started) {
    throw CliError(ExitStatus::kFailed, "a logon to " + Quoted(*entry) + " runs already");
  }
  // RunUntil drives the main thread until FLoggin clears or the patience runs out; a run with no
  // recorded attempt is treated as one that did not end.
  if (!mainThread_.RunUntil([&] { return !entry->FLoggin; }, environment_.patience) ||
      attempts_.empty()) {
    throw CliError(ExitStatus::kFailed, "the logon to " + Quoted(*entry) + " did not end");
  }
  // Names are remembered only when the entry's own attempt logged on with the offered account.
  if (needLogon && account_ && attempts_.back().outcome == LogonOutcome::kLoggedOn) {
    RememberAccount(entry, listsChanged);
  }
  return {attempts_};
}

void CliLogon::RememberAccount(const ConnectionPtr& entry, bool listsChanged) {
  // Each name is added to its option; the option is written only when the text changed, and a
  // failed write gives a warning, not an error.
  OptionsStore& options = context_.WritableStore();
  const struct {
    Option option;
    const char* optionName;
    const std::string& name;
  } lists[] = {{kOptRemoteUserList, "optRemoteUserList", account_->user},
               {kOptRemoteDomainList, "optRemoteDomainList", account_->domain}};
  for (const auto& list : lists) {
    const std::string before = options.ReadText(list.option);
    const std::string after = RememberAccountName(before, list.name);
    if (after != before && !options.WriteOption(list.option, std::string_view(after))) {
      context_.Warn(std::string("the option \"") + list.optionName + "\" could not be saved");
    }
  }
  TQRVConnectionManager& book = context_.AddressBook();
  // The address book is saved only when the lists changed and the entry is the book's own record
  // with that internal id, so a host:port entry never triggers a save.
  if (listsChanged && book.FindByInternalId(entry->FInternalID) == entry) {
    context_.SaveAddressBook();
  }
}

LogonRun CliLogon::LogOn(const ConnectionPtr& entry, const std::optional<std::string>& password) {
  LogonRun run = Run(entry, password, true);
  if (run.Entry().outcome != LogonOutcome::kLoggedOn) ThrowLogonFailure(run);
  return run;
}

LogonFailure FailureOf(const LogonRun& run) {
  // Run always leaves at least one attempt, so Entry() is valid. Example: [hopA logged on, hopB
  // failed, entry kNoRoute] reports "entry" through "hopB" with hopB's outcome; with no hops, the
  // loop does not run.
  const AttemptReport* failed = &run.Entry();
  std::string where = Quoted(*failed->record);
  if (failed->outcome == LogonOutcome::kNoRoute) {
    // A hop that could not log on broke the route: its outcome is the one to report.
    for (auto hop = run.attempts.rbegin() + 1; hop != run.attempts.rend(); ++hop) {
      if (hop->outcome != LogonOutcome::kLoggedOn) {
        where += " through " + Quoted(*hop->record);
        failed = &*hop;
        break;
      }
    }
  }
  std::string message = where + ": " + std::string(LogonOutcomeText(failed->outcome));
  // The error text is added only for these three outcomes; the other outcomes show just their
  // outcome text.
  if (failed->outcome == LogonOutcome::kNoRoute || failed->outcome == LogonOutcome::kFailed ||
      failed->outcome == LogonOutcome::kAccountRefused) {
    if (!failed->error.empty()) message += " (" + Printable(failed->error) + ")";
  }
  // An entry that answered without a logon standing: the logon was given up.
  const ErrorKind kind = ErrorOf(failed->outcome).kind.value_or(ErrorKind::kCancelled);
  // ExitStatusFor maps the error kind to 3 for not reachable, 4 for refused and 1 for anything
  // else, as the header describes.
  return {ExitStatusFor(kind), message};
}

void ThrowLogonFailure(const LogonRun& run) {
  LogonFailure failure = FailureOf(run);
  throw CliError(failure.status, failure.message);
}

}  // namespace qrv::cli
