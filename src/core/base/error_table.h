// One table of what each feature's sessions can come to, shared by the windows and the
// command line: the kind of error an outcome is (the command line's exit status derives from
// it) and the language key of the text both show for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/error.h"

namespace qrv {

// What a logon attempt came to (OutcomeOf in core/session/logon_outcome.h classifies one).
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

// The error a remote-screen session reports to its window (TRender::FOnRenderError).
enum RenderErrorCode : int {
  kRenderOk = 0,
  kRenderServerBusy = 1,
  kRenderNotAuthorised = 2,
  kRenderUnableToConnect = 3,
  kRenderInterrupted = 4,  // a block that cannot be decrypted, decompressed or decoded, a
                           // failed socket, a failed drawing
};

// What a copy, move or delete worker leaves as its result code (TFTPCommandThread::ErrorCode).
// A list, rename or create-folder request leaves the server's own reply there instead: 0
// done, anything else refused.
enum TransferResult : std::int32_t {
  kTransferDone = 0,
  kTransferBrokeOff = 1,   // the session broke off, or never started
  kTransferCancelled = 2,  // the user cancelled, or answered No to going on after errors
  kTransferNoList = 3,     // the server could not build the list of files
};

struct ErrorEntry {
  std::optional<ErrorKind> kind;  // none: the outcome is no error
  std::string_view key;           // the language key of its text; empty: it has none
};

ErrorEntry ErrorOf(LogonOutcome outcome) noexcept;
// A code the table does not know counts as an interrupted session.
ErrorEntry ErrorOf(RenderErrorCode code) noexcept;
// A transfer worker's result code, or a server's reply to a single request.
ErrorEntry TransferErrorOf(std::int32_t result) noexcept;
// A command-channel request that failed, with the kind of error that ended it when known.
ErrorEntry CommandErrorOf(std::optional<ErrorKind> kind) noexcept;

}  // namespace qrv
