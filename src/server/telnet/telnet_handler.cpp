// The console session of the server peer.
#include "server/telnet/telnet_handler.h"

#include <thread>

#include "core/tools/telnet_messages.h"
#include "core/wire/wire_units.h"
#include "server/backend/journal.h"
#include "server/telnet/console_shell.h"

namespace qrv::server {
namespace {

// How long a round waits for the interpreter's output, and the most output one round sends
// (in code units: 256 KiB on the wire).
constexpr std::chrono::milliseconds kOutputWait{100};
// Read gets this as its maxUnits, so output longer than 131072 code units goes out over several
// rounds, one SendTelnetOutput per round.
constexpr std::size_t kMaxRoundUnits = 128 * 1024;

// Bytes that no session key decrypts: no whole number of AES blocks.
constexpr std::uint8_t kGarbage[15] = {0x47, 0x41, 0x52, 0x42, 0x41, 0x47, 0x45, 0x00,
                                       0xFF, 0x13, 0x37, 0x00, 0x01, 0x02, 0x03};

// The fault plan is asked first: kRefuseAll refuses every mode and kRefuseUser only
// kShellCurrentUser. Only when neither applies do the shell settings decide.
bool Accepts(const ShellSettings& shell, const FaultPlan& faults, std::int32_t mode) {
  if (faults.Shell() == ShellFault::kRefuseAll) return false;
  if (faults.Shell() == ShellFault::kRefuseUser && mode == kShellCurrentUser) return false;
  return ShellAccepts(shell, mode);
}

}  // namespace

// A connection ID without a logon key closes the session before any round. Otherwise each round
// handles an optional account change, makes sure an interpreter runs, applies the output faults,
// sends up to one round of output and passes on at most one command line.
std::string TelnetHandler::Serve(SessionContext& context) {
  const std::string connectionId = ReceiveLine(context.stream);
  const SessionKeyHandle key = context.logons.Find(connectionId);
  if (!key) return "console: not logged on, closed";
  const ShellSettings settings{context.options.shellProgram, context.options.shellUser};
  const FaultPlan& faults = context.options.faults;
  Journal journal(context.options.journalPath);
  std::unique_ptr<IConsoleShell> shell;
  int mode = kShellSystem;
  std::uint64_t lines = 0;
  for (;;) {
    if (const auto request = ReceiveModeRequest(context.stream)) {
      const bool accepted = Accepts(settings, faults, *request);
      const std::int32_t answer = accepted ? kTelnetModeAccepted : kTelnetModeRefused;
      journal.Record({"console-mode", std::to_string(*request), std::to_string(answer)});
      SendModeAnswer(context.stream, answer);
      // A refused request keeps the current interpreter and mode; the round starts again without
      // sending output.
      if (!accepted) continue;
      // A change of account starts the interpreter again under the new one.
      if (!shell || *request != mode) {
        // The old interpreter is released before the new one starts, so two never run at once.
        shell.reset();
        mode = *request;
        shell = StartShell(settings, mode, context.log);
      }
    }
    // A first round without a mode request starts the interpreter under kShellSystem.
    if (!shell) shell = StartShell(settings, mode, context.log);

    if (faults.Shell() == ShellFault::kGarbage) {
      SendBlock(context.stream, std::span<const std::uint8_t>(kGarbage));
      return "console: sent output that does not decrypt";
    }
    if (faults.Shell() == ShellFault::kOversize) {
      // Announces a block one unit past the limit with a second integer of 0, then ends the
      // session.
      SendInteger(context.stream, static_cast<std::int32_t>(kMaxTelnetOutputBlock + 1));
      SendInteger(context.stream, 0);
      return "console: announced an output block that is too long";
    }

    if (faults.ShellRoundDelay().count() > 0) std::this_thread::sleep_for(faults.ShellRoundDelay());
    const std::u16string output = shell->Read(kOutputWait, kMaxRoundUnits);
    // This is sent every round, even when output is empty, so the console always gets a block
    // before its input is read.
    if (!SendTelnetOutput(context.stream, key, output)) return "console: the key cannot encrypt";
    if (const auto line = ReceiveTelnetInput(context.stream, key)) {
      ++lines;
      journal.Record({"console-line", *line});
      shell->WriteLine(*line);
    }
    // Both conditions are needed. An interpreter that has ended may still hand out queued output;
    // SyntheticShell::Ended is false until its pieces are gone, so the last output is sent before
    // the session closes.
    if (output.empty() && shell->Ended()) {
      return "console: the interpreter ended after " + std::to_string(lines) + " lines";
    }
  }
}

}  // namespace qrv::server
