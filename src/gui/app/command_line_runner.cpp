// The command line's modes on an address-book entry.
#include "gui/app/command_line_runner.h"

#include <cctype>
#include <string_view>

#include "core/base/log.h"
#include "core/session/command_messages.h"
#include "core/startup/password_file.h"
#include "gui/app/console_core.h"
#include "gui/app/main_window.h"
#include "gui/shell/tray_controller.h"

namespace qrv::gui {
namespace {

bool IsLoggedOn(const TQRVConnection& record) {
  return record.Connected && record.LogedIn;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The entry of an internal ID. IDs are GUID texts, whose case means nothing: one typed in
// another case, or with blanks around it, still finds its entry (an exact match first).
ConnectionPtr EntryById(const TQRVConnectionManager& book, std::string_view id) {
  if (ConnectionPtr exact = book.ConnectionByInternalID(id)) return exact;
  const std::string_view wanted = Trimmed(id);
  if (wanted.empty()) return nullptr;
  for (const ConnectionPtr& record : book.Connections())
    if (EqualNoCase(Trimmed(record->FInternalID), wanted)) return record;
  return nullptr;
}

}  // namespace

CommandLineRunner::CommandLineRunner(TfmMain& window, ConsoleCore& core, QObject* parent)
    : QObject(parent), window_(window), core_(core) {}

CommandLineRunner::~CommandLineRunner() = default;

void CommandLineRunner::Run(const std::vector<std::string>& parameters) {
  queue_.push_back(parameters);
  if (!current_) RunNext();
}

void CommandLineRunner::RunNext() {
  while (!current_ && !queue_.empty()) {
    const std::vector<std::string> parameters = std::move(queue_.front());
    queue_.pop_front();
    if (const std::optional<Outcome> outcome = Begin(parameters)) Q_EMIT Finished(*outcome);
  }
}

std::optional<CommandLineRunner::Outcome> CommandLineRunner::Begin(
    const std::vector<std::string>& parameters) {
  if (parameters.empty()) {
    RestoreWindow(&window_);
    return Outcome::kRestored;
  }
  ConsoleCommandLine line = ParseConsoleCommandLine(parameters);
  if (!line.mode) return Outcome::kNoMode;
  if (!line.NamesEntry()) return Outcome::kNoEntry;

  // An ID, when given, wins over the name.
  TQRVConnectionManager& book = core_.Book();
  const ConnectionPtr record =
      line.id ? EntryById(book, *line.id) : book.ConnectionByCaption(*line.name);
  if (!record) return Outcome::kNoEntry;
  // A shutdown of a given kind and a program to run are commands; every other line opens its
  // mode's window, which the console must have.
  const bool sendsCommand = (line.mode == Mode::kShutdown && line.shutdownKind) ||
                            (line.mode == Mode::kRemoteExecute && line.fileName);
  if (!sendsCommand && !window_.IsModeAvailable(*line.mode, record.get()))
    return Outcome::kNotAvailable;

  if (line.passwordFile && !line.password) {
    std::string error;
    std::optional<std::string> password = ReadPasswordFile(*line.passwordFile, &error);
    if (!password) {
      Log(LogLevel::kWarning, "command line: password file: " + error);
      return Outcome::kNoPassword;
    }
    line.password = std::move(password);
  }

  Pending pending{std::move(line), record};
  if (IsLoggedOn(*record)) return RunMode(pending);

  const std::string password = pending.line.password.value_or(std::string());
  // The logon's questions (a password, an account) are asked before its end is told.
  logonEnded_ =
      core_.Logons().SubscribeLogonEnded(record.get(), [this](TQRVConnection&) { OnLogonEnded(); });
  // The given password, else the stored one (also for an entry without automatic logon).
  // A logon already running for the entry is waited for like our own.
  const bool started = record->TryLogin(
      LogonRequest().NeedLogon(true).AllowInteract(true).Password(password).UseCustomPassword(
          true));
  if (!started && !record->FLoggin) {
    // Nothing runs whose end could be told.
    logonEnded_.Reset();
    return Outcome::kNotLoggedOn;
  }
  current_ = std::move(pending);
  return std::nullopt;
}

void CommandLineRunner::OnLogonEnded() {
  if (!current_) return;
  logonEnded_.Reset();
  const Pending pending = std::move(*current_);
  current_.reset();
  End(IsLoggedOn(*pending.record) ? RunMode(pending) : Outcome::kNotLoggedOn);
}

CommandLineRunner::Outcome CommandLineRunner::RunMode(const Pending& pending) {
  const ConsoleCommandLine& line = pending.line;
  if (line.mode == Mode::kShutdown && line.shutdownKind) {
    core_.Commands().SendCommand(static_cast<std::int32_t>(CommandCode::kShutdown), pending.record,
                                 std::to_string(*line.shutdownKind));
    return Outcome::kCommandSent;
  }
  if (line.mode == Mode::kRemoteExecute && line.fileName) {
    core_.Commands().SendCommand(static_cast<std::int32_t>(CommandCode::kRunProgram),
                                 pending.record, *line.fileName,
                                 line.hidden ? kRunHidden : kRunShown);
    return Outcome::kCommandSent;
  }
  // Every other mode, and the shutdown and remote-execute windows, open as from the window.
  window_.StartAction(pending.record, *line.mode);
  return Outcome::kActionStarted;
}

void CommandLineRunner::End(Outcome outcome) {
  Q_EMIT Finished(outcome);
  RunNext();
}

}  // namespace qrv::gui
