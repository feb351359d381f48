// What a logon attempt came to, in one word, for the programs that report it: the CLI's
// messages and exit codes, the connection list's status. The outcomes themselves, with the
// kind of error each is, are in the error table (core/base/error_table.h).
#pragma once

#include <string_view>

#include "core/base/error_table.h"

namespace qrv {

class TAuthThread;

// The outcome of an attempt whose body has ended.
LogonOutcome OutcomeOf(const TAuthThread& thread);

// A short English phrase ("logged on", "the password was refused"), for the CLI and logs.
std::string_view LogonOutcomeText(LogonOutcome outcome) noexcept;

}  // namespace qrv
