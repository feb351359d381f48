// Classifying a logon attempt.
#include "core/session/logon_outcome.h"

#include "core/session/auth_thread.h"

namespace qrv {

// The checks run in priority order, and the first flag that holds decides. For example, a thread
// with ServerExists, FNeedLogon and FNeedPassword set gives kPasswordRefused even when
// FWeakRefused is also set.
LogonOutcome OutcomeOf(const TAuthThread& thread) {
  if (thread.LogedOn) return LogonOutcome::kLoggedOn;
  // The server never answered. A recorded route failure makes this kNoRoute; otherwise it is
  // kUnreachable.
  if (!thread.ServerExists) {
    return thread.FRouteFailure != RouteFailure::kNone ? LogonOutcome::kNoRoute
                                                       : LogonOutcome::kUnreachable;
  }
  // A status check that reached the server ends here, whatever the other flags say.
  if (!thread.FNeedLogon) return LogonOutcome::kServerAnswered;
  if (thread.FNeedPassword) return LogonOutcome::kPasswordRefused;
  if (thread.FNeedDomain || thread.FErrorKind == ErrorKind::kAuthenticationRefused) {
    return LogonOutcome::kAccountRefused;
  }
  if (thread.FWeakRefused) return LogonOutcome::kWeakRefused;
  if (thread.FLevelRefused) return LogonOutcome::kLevelTooHigh;
  return LogonOutcome::kFailed;
}

std::string_view LogonOutcomeText(LogonOutcome outcome) noexcept {
  switch (outcome) {
    case LogonOutcome::kLoggedOn:
      return "logged on";
    case LogonOutcome::kServerAnswered:
      return "the server answered; not logged on";
    case LogonOutcome::kNoRoute:
      return "no route to the server";
    case LogonOutcome::kUnreachable:
      return "the server cannot be reached";
    case LogonOutcome::kPasswordRefused:
      return "the password was refused";
    case LogonOutcome::kAccountRefused:
      return "needs a Windows account";
    case LogonOutcome::kLevelTooHigh:
      return "the server demands a higher security level";
    case LogonOutcome::kWeakRefused:
      return "weak encryption refused";
    case LogonOutcome::kFailed:
      return "the logon failed";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

}  // namespace qrv
