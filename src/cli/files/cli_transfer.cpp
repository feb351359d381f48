// The file commands' shared machinery: logon, answers, the log and the progress line.
#include "cli/files/cli_transfer.h"

#include <algorithm>
#include <istream>
#include <map>
#include <ostream>
#include <set>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/options_store.h"
#include "core/filetransfer/local_delete.h"
#include "core/filetransfer/remote_path.h"
#include "core/lang/locale_language_id.h"
#include "core/platform/terminal.h"

namespace qrv::cli {
namespace {

using std::chrono::milliseconds;

// The progress line is redrawn this often, as the copy window's timer does.
constexpr milliseconds kProgressInterval{1000};
// How often the wait looks for Ctrl+C.
constexpr milliseconds kInterruptPoll{50};
// Maps a log color to the JSON "kind": red gives "error", green gives "outcome", and any other
// color gives "progress".
std::string_view ColorName(LogColor color) {
  switch (color) {
    case kLogRed:
      return "error";
    case kLogGreen:
      return "outcome";
    default:
      return "progress";
  }
}

// A log line or question as lines for a terminal: the texts' CR and CR LF separators become
// line ends, and what a server sent (paths) cannot drive the terminal.
std::vector<std::string> TerminalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Trace of "a\r\nb\rc\n": "\r\n" counts as one break, which yields "a", "b" and "c". The empty
  // part after the final "\n" is not pushed because end is npos. Empty text yields no lines.
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::string part = text.substr(start, end - start);
    if (!part.empty() || end != std::string::npos) lines.push_back(Printable(part));
    if (end == std::string::npos) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // Trailing blank lines are dropped, so "a\n\n" prints only "a".
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  return lines;
}

// Example: "/a/b/" is trimmed to "/a/b", and the last delimiter gives "/a/". A name without any
// delimiter gives "", which RemoteEntries rejects, and "/" gives "/".
std::string ParentFolder(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsPathDelimiter(trimmed.back()))
    trimmed.pop_back();
  const std::size_t last = trimmed.find_last_of("\\/");
  return last == std::string::npos ? std::string() : trimmed.substr(0, last + 1);
}

// Trailing delimiters are ignored on both sides; with equal lengths, the StartsWithFolder test
// amounts to a whole-path match under that function's rules.
bool SamePath(const std::string& a, const std::string& b) {
  std::string x = a, y = b;
  while (x.size() > 1 && IsPathDelimiter(x.back()))
    x.pop_back();
  while (y.size() > 1 && IsPathDelimiter(y.back()))
    y.pop_back();
  return x.size() == y.size() && StartsWithFolder(x, y);
}

}  // namespace

CliTransfer::CliTransfer(CliContext& context, const CommandArguments& arguments,
                         const std::string& entry)
    : context_(context), language_(context.ProgramFolder()) {
  // Both option values are checked before the logon, so a bad value fails without a connection.
  const std::string overwrite = arguments.Value("--overwrite").value_or("ask");
  if (overwrite == "all") {
    overwrite_ = Overwrite::kAll;
  } else if (overwrite == "none") {
    overwrite_ = Overwrite::kNone;
  } else if (overwrite != "ask") {
    throw UsageError("--overwrite is ask, all or none");
  }
  const std::string onError = arguments.Value("--on-error").value_or("abort");
  if (onError != "continue" && onError != "abort") {
    throw UsageError("--on-error is continue or abort");
  }
  continueOnError_ = onError == "continue";
  // Tries the saved language first and falls back to English; if both fail the command still runs,
  // with a warning.
  if (!language_.Start(context.Store().ReadText(kOptLanguage), SystemLanguageId()) &&
      !language_.Switch("English")) {
    context.Warn("no language file was found; the log will have no texts");
  }
  // The interrupt watch starts only after LogOn returns, so Wait does not count a Ctrl+C pressed
  // during the logon.
  session_.emplace(context, arguments, entry);
  session_->LogOn();
  interrupts_.emplace();
  // A progress line is drawn only when stderr is a terminal and the output is not JSON.
  progressLine_ = !context.Json() && platform::IsTerminal(platform::StandardStream::kError);
}

CliTransfer::~CliTransfer() = default;

// Routes the engine's log lines to Log and its questions to Answer, on the session's main thread
// and route.
FtpThreadEnvironment CliTransfer::Environment() {
  FtpSessionSetup setup{
      Texts(),
      session_->MainThread(),
      {},
      std::chrono::milliseconds(1000),
      [this](const TQRVStatusMessage& line) { Log(line.LogMessageText, line.LogMessageColor); },
      [this](const FtpQuestion& question) { return Answer(question); },
      {}};
  return {session_->Route(), setup};
}

ModalResult CliTransfer::Answer(const FtpQuestion& question) {
  // Every yes/no question is answered from --on-error without a prompt. Other questions go by
  // --overwrite, and only kAsk reaches the prompt.
  if (question.buttons == QuestionButtons::kYesNo) {
    return continueOnError_ ? ModalResult::kYes : ModalResult::kNo;
  }
  if (overwrite_ == Overwrite::kAll) return ModalResult::kYesToAll;
  if (overwrite_ == Overwrite::kNone) return ModalResult::kNoToAll;
  ClearProgress();
  for (const std::string& line : TerminalLines(question.text))
    context_.Err() << line << '\n';
  for (;;) {
    context_.Err() << "[y]es, [n]o, [a]ll, n[o]ne? " << std::flush;
    std::string answer;
    // When input ends, the answer is No; any reply not in the list repeats the prompt.
    if (!std::getline(context_.In(), answer)) return ModalResult::kNo;  // no one to ask
    // Strips the CR that a CR LF line ending leaves behind.
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (answer == "y" || answer == "yes") return ModalResult::kYes;
    if (answer == "n" || answer == "no") return ModalResult::kNo;
    if (answer == "a" || answer == "all") return ModalResult::kYesToAll;
    if (answer == "o" || answer == "none") return ModalResult::kNoToAll;
  }
}

void CliTransfer::Log(const std::string& text, LogColor color) {
  // In JSON mode, lines are only collected here; Report prints them in its result.
  if (context_.Json()) {
    log_.Append(JsonValue::Object().Set("kind", ColorName(color)).Set("text", text));
    return;
  }
  ClearProgress();
  for (const std::string& line : TerminalLines(text)) {
    // Red lines go to stderr with the program prefix; lines of every other color go to standard
    // output.
    if (color == kLogRed) {
      context_.Err() << "quorvane-cli: " << line << '\n';
    } else {
      context_.PrintLine(line);
    }
  }
}

// Overwrites the last progress line with spaces and returns the cursor to the line start, so the
// next output begins on a clean line.
void CliTransfer::ClearProgress() {
  if (progressWidth_ == 0) return;
  context_.Err() << '\r' << std::string(progressWidth_, ' ') << '\r' << std::flush;
  progressWidth_ = 0;
}

void CliTransfer::Wait(const std::function<bool()>& done,
                       const std::function<TQRVStatusMessage()>& status,
                       const std::function<void()>& cancel, const std::function<void()>& stop) {
  // The deadline is the environment's transferPatience counted from the start of the wait, not
  // from the last progress.
  const auto deadline = std::chrono::steady_clock::now() + session_->Environment().transferPatience;
  auto nextDraw = std::chrono::steady_clock::now() + kProgressInterval;
  // Runs the main thread in steps of kInterruptPoll, so Ctrl+C and the deadline are checked
  // between the steps.
  while (!session_->MainThread().RunUntil(done, kInterruptPoll)) {
    const int requests = interrupts_ ? interrupts_->Count() : 0;
    // Trace: the first Ctrl+C (1 > 0) calls cancel and sets handled to 1; a second (2 > 1) skips
    // cancel and calls stop. Two presses before one check call cancel and then stop in the same
    // pass.
    if (requests > interruptsHandled_) {
      if (interruptsHandled_ == 0) {
        ClearProgress();
        context_.Err() << "quorvane-cli: cancelling (Ctrl+C again stops at once)\n" << std::flush;
        cancel();
      }
      if (requests > 1) stop();
      interruptsHandled_ = requests;
    }
    const auto clock = std::chrono::steady_clock::now();
    // Past the deadline the wait throws, even when a cancel is already under way.
    if (clock > deadline) throw CliError(ExitStatus::kFailed, "the transfer did not end");
    if (clock < nextDraw) continue;
    nextDraw = clock + kProgressInterval;
    const TQRVStatusMessage now = status();
    // Status is read only once per interval, and nothing is drawn while TotalCount is empty.
    if (!progressLine_ || now.TotalCount.empty()) continue;
    std::string line = Printable(now.TotalCount) + "  " + std::to_string(now.Position2) + "%  " +
                       Printable(now.InfoText);
    const std::size_t width = line.size();
    // Pads with spaces to cover a longer previous line: a previous width of 30 and a new width of
    // 25 add 5 spaces.
    if (width < progressWidth_) line += std::string(progressWidth_ - width, ' ');
    context_.Err() << '\r' << line << std::flush;
    progressWidth_ = width;
  }
  ClearProgress();
}

std::unique_ptr<TFTPCommandThread> CliTransfer::RunCommand(FtpCommand command, FtpParams params) {
  auto thread = std::make_unique<TFTPCommandThread>(session_->Entry(), command, std::move(params),
                                                    Environment());
  bool ended = false;
  // ended is a local captured by reference; Wait returns only after it is set, so the thread calls
  // this handler before the local goes out of scope.
  thread->SetOnTerminate([&](TFTPCommandThread&) { ended = true; });
  thread->Start();
  Wait([&] { return ended; }, [&] { return thread->Status(); }, [&] { thread->Cancel(); },
       [&] { thread->Stop(); });
  // interruptsHandled_ is never reset, so once a Ctrl+C has been taken, every later RunCommand on
  // this object also throws "cancelled".
  if (interruptsHandled_ > 0) throw CliError(ExitStatus::kFailed, "cancelled");
  return thread;
}

CopySummary CliTransfer::RunCopy(CopyAction action, std::vector<std::string> items,
                                 std::vector<std::string> param) {
  std::optional<CopySummary> summary;
  CopyOperation::Callbacks callbacks;
  callbacks.log = [this](const std::string& text, LogColor color) { Log(text, color); };
  callbacks.message = [this](MessageKind, const std::string& text) { Log(text, kLogRed); };
  // Wait ends as soon as the finished callback has filled summary.
  callbacks.finished = [&](const CopySummary& result) { summary = result; };
  CopyOperation operation(session_->Entry(), action, std::move(items), std::move(param),
                          Environment(), std::move(callbacks));
  operation.Start();
  Wait([&] { return summary.has_value(); }, [&] { return operation.Status(); },
       [&] { operation.Cancel(); }, [&] { operation.Stop(); });
  // RunCopy does not throw on an interrupt; it marks the summary canceled, and Report then returns
  // exit status 1.
  if (interruptsHandled_ > 0) summary->canceled = true;
  return *summary;
}

// Listings are cached per folder, so "/a/x" and "/a/y" list "/a/" only once. The results keep the
// order of paths, and a repeated path yields a repeated entry.
std::vector<TQRVFile> CliTransfer::RemoteEntries(const std::vector<std::string>& paths) {
  std::vector<TQRVFile> found;
  std::map<std::string, std::vector<TQRVFile>> listings;
  for (const std::string& path : paths) {
    const std::string folder = ParentFolder(path);
    if (folder.empty())
      throw CliError(ExitStatus::kFailed, "\"" + Printable(path) + "\" names no entry in a folder");
    auto listing = listings.find(folder);
    if (listing == listings.end()) {
      const auto list = RunCommand(FtpCommand::kList, {{folder}, {}, {}});
      if (list->ErrorCode() != kTransferDone) {
        // The failure takes its kind from the reply code, or kRefused when the code maps to none.
        CliSession::Fail(TransferErrorOf(list->ErrorCode()).kind.value_or(ErrorKind::kRefused),
                         "the server cannot list \"" + Printable(folder) + "\" (reply " +
                             std::to_string(list->ErrorCode()) + ")");
      }
      listing = listings.emplace(folder, ParseEntries(list->Result())).first;
    }
    const auto entry = std::find_if(
        listing->second.begin(), listing->second.end(),
        [&](const TQRVFile& candidate) { return SamePath(candidate.FFileName, path); });
    if (entry == listing->second.end()) {
      throw CliError(ExitStatus::kFailed, "\"" + Printable(path) + "\" is not on the server");
    }
    found.push_back(*entry);
  }
  return found;
}

// In JSON mode the result is always printed; in text mode only a failure line is printed. Exit
// status 0 requires a clean run that was not cancelled.
ExitStatus CliTransfer::Report(std::string_view what, const CopySummary& summary) {
  if (context_.Json()) {
    JsonValue result = JsonValue::Object();
    result.Set("operation", what)
        .Set("clean", summary.clean)
        .Set("warnings", summary.warnings)
        .Set("canceled", summary.canceled)
        .Set("result", summary.lastErrorCode)
        .Set("bytes_transferred", summary.bytesTransferred)
        .Set("bytes_in_place", summary.bytesInPlace)
        .Set("log", log_);
    context_.PrintJson(JsonValue::Object().Set("transfer", std::move(result)));
  }
  if (summary.clean && !summary.canceled) return ExitStatus::kDone;
  if (!context_.Json()) {
    context_.Err() << "quorvane-cli: " << what
                   << (summary.canceled ? " cancelled" : " did not complete cleanly") << '\n';
  }
  return ExitStatus::kFailed;
}

}  // namespace qrv::cli
