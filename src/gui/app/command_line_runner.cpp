// The command line's modes on an address-book entry.
#include "gui/app/command_line_runner.h"

#include <QApplication>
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

// The logon's end is looked for this often; the logon runs on its own thread meanwhile.
constexpr std::chrono::milliseconds kLogonPollInterval{10};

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
    : QObject(parent), window_(window), core_(core) {
  logonPoll_.setInterval(kLogonPollInterval);
  connect(&logonPoll_, &QTimer::timeout, this, &CommandLineRunner::CheckLogon);
}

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
  if (line.actionCode == 0) return Outcome::kNoMode;
  if (!line.NamesEntry()) return Outcome::kNoEntry;

  // An ID, when given, wins over the name.
  TQRVConnectionManager& book = core_.Book();
  const ConnectionPtr record =
      line.id ? EntryById(book, *line.id) : book.ConnectionByCaption(*line.name);
  if (!record) return Outcome::kNoEntry;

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
  // The given password, else the stored one (also for an entry without automatic logon).
  // A logon already running for the entry is waited for like our own.
  record->TryLogin(true, kActionNone, true, password, false, true);
  current_ = std::move(pending);
  logonPoll_.start();
  return std::nullopt;
}

void CommandLineRunner::CheckLogon() {
  if (!current_) {
    logonPoll_.stop();
    return;
  }
  // The logon may ask for a password or an account; its dialog runs while we wait.
  if (current_->record->FLoggin || QApplication::activeModalWidget() != nullptr) return;
  logonPoll_.stop();
  const Pending pending = std::move(*current_);
  current_.reset();
  End(IsLoggedOn(*pending.record) ? RunMode(pending) : Outcome::kNotLoggedOn);
}

CommandLineRunner::Outcome CommandLineRunner::RunMode(const Pending& pending) {
  const ConsoleCommandLine& line = pending.line;
  if (line.actionCode == kActionShutdown && line.shutdownKind) {
    core_.Commands().SendCommand(static_cast<std::int32_t>(CommandCode::kShutdown), pending.record,
                                 std::to_string(*line.shutdownKind));
    return Outcome::kCommandSent;
  }
  if (line.actionCode == kActionRemoteExecute && line.fileName) {
    core_.Commands().SendCommand(static_cast<std::int32_t>(CommandCode::kRunProgram),
                                 pending.record, *line.fileName,
                                 line.hidden ? kRunHidden : kRunShown);
    return Outcome::kCommandSent;
  }
  // Every other mode, and the shutdown and remote-execute windows, open as from the window.
  window_.StartAction(pending.record, line.actionCode);
  return Outcome::kActionStarted;
}

void CommandLineRunner::End(Outcome outcome) {
  Q_EMIT Finished(outcome);
  RunNext();
}

}  // namespace qrv::gui
