// What a logon attempt came to, in one word, for the programs that report it: the CLI's
// messages and exit codes, the connection list's status.
#pragma once

#include <string_view>

namespace qrv {

class TAuthThread;

enum class LogonOutcome {
  kLoggedOn,         // a logon stands: a new one, or the earlier one proved
  kServerAnswered,   // a status check reached the server; no logon stands
  kNoRoute,          // the route cannot be built (a hop not logged on, a missing hop)
  kUnreachable,      // no connection, or the server did not answer
  kPasswordRefused,  // the server refused the password
  kAccountRefused,   // needs a Windows account: none could be offered, or it was refused
  kLevelTooHigh,     // the server demands a security level above this console's
  kWeakRefused,      // the console refused the weak key a level 1 or 2 server demands
  kFailed,           // anything else ended the logon: a protocol or key error
};

// The outcome of an attempt whose body has ended.
LogonOutcome OutcomeOf(const TAuthThread& thread);

// A short English phrase ("logged on", "the password was refused"), for the CLI and logs.
std::string_view LogonOutcomeText(LogonOutcome outcome) noexcept;

}  // namespace qrv
