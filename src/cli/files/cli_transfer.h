// What the file commands share: the entry and its logon, the texts, the answers to the
// engine's questions from --overwrite and --on-error, and running a command or a copy to its
// end with the log on the terminal (or in the JSON result) and a progress line.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/account_input.h"
#include "cli/cli_session.h"
#include "cli/command_arguments.h"
#include "cli/exit_status.h"
#include "cli/json_value.h"
#include "cli/password_input.h"
#include "core/filetransfer/copy_operation.h"
#include "core/filetransfer/ftp_command_thread.h"
#include "core/lang/language.h"
#include "core/platform/interrupt_signal.h"

namespace qrv::cli {

class CliContext;

// The options every file command takes, for its option list.
inline constexpr std::array<OptionDefinition, 6> kFileOptions = {{
    kPasswordOptions[0],
    kPasswordOptions[1],
    kAccountOptions[0],
    kAccountOptions[1],
    {"--overwrite", true},
    {"--on-error", true},
}};

// The option lines of --help that every file command shares.
inline constexpr std::string_view kFileOptionDetails =
    "  --password PW             the logon password (default: the saved one); \"-\" reads\n"
    "                            one line from standard input\n"
    "  --password-file FILE      read the password from the first line of FILE\n"
    "  --user NAME               the Windows account to offer a server that asks for one\n"
    "  --domain DOMAIN           that account's domain\n"
    "  --overwrite ask|all|none  an existing target: ask on the terminal (default), replace\n"
    "                            every one, or keep every one\n"
    "  --on-error continue|abort after errors the server or this side found before the\n"
    "                            copying: go on without what failed, or stop (default)\n";

class CliTransfer {
 public:
  // Reads the options, resolves ENTRY (any server) and logs on to it. Throws UsageError for
  // a bad option value, CliError for an entry or logon that fails.
  CliTransfer(CliContext& context, const CommandArguments& arguments, const std::string& entry);
  ~CliTransfer();

  CliTransfer(const CliTransfer&) = delete;
  CliTransfer& operator=(const CliTransfer&) = delete;

  // Ctrl+C while a command or copy runs: the first cancels it (the command then fails with
  // "cancelled", exit status 1), a second ends its session at once.

  // Runs one command to its end and returns the worker for its results.
  std::unique_ptr<TFTPCommandThread> RunCommand(FtpCommand command, FtpParams params);
  // Runs a copy, move or delete to its end.
  CopySummary RunCopy(CopyAction action, std::vector<std::string> items,
                      std::vector<std::string> param);

  // The remote entries of these paths, found in their folders' listings (a transfer needs
  // each entry's kind). Throws CliError when a folder cannot be listed or a path is missing.
  std::vector<TQRVFile> RemoteEntries(const std::vector<std::string>& paths);

  // Prints the outcome of a copy: its summary line, or the JSON result with its log. Returns
  // the exit status: 0 for a clean run, 1 otherwise.
  ExitStatus Report(std::string_view what, const CopySummary& summary);

  const TTextMessages& Texts() const { return language_.Messages(); }
  // The logged-on session: its entry, main thread and route.
  CliSession& Session() { return *session_; }

 private:
  FtpThreadEnvironment Environment();
  ModalResult Answer(const FtpQuestion& question);
  void Log(const std::string& text, LogColor color);
  // Runs the main thread until done, redrawing the progress line once a second; the first
  // interrupt request calls cancel, a further one stop.
  void Wait(const std::function<bool()>& done, const std::function<TQRVStatusMessage()>& status,
            const std::function<void()>& cancel, const std::function<void()>& stop);
  void ClearProgress();

  enum class Overwrite { kAsk, kAll, kNone };

  CliContext& context_;
  Overwrite overwrite_ = Overwrite::kAsk;
  bool continueOnError_ = false;
  Language language_;
  std::optional<CliSession> session_;
  bool progressLine_ = false;      // stderr is a terminal and the output is not JSON
  std::size_t progressWidth_ = 0;  // of the line drawn last, to blank it
  JsonValue log_ = JsonValue::Array();
  std::optional<platform::InterruptWatch> interrupts_;  // from the end of the logon on
  int interruptsHandled_ = 0;
};

}  // namespace qrv::cli
