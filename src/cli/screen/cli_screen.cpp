// The screen commands' session: logon, the session thread, and its errors.
#include "cli/screen/cli_screen.h"

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/entry_resolver.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/options_store.h"
#include "core/lang/locale_language_id.h"
#include "core/screen/render_error.h"
#include "core/screen/screen_limits.h"

namespace qrv::cli {
namespace {

// Longer than any step waits with its timeouts; reached only when something broke.
constexpr std::chrono::minutes kPatience{10};

platform::AnsiCodePage CodePageOf(CliContext& context) {
  try {
    return platform::AnsiCodePage(context.Store().ReadText(kOptAnsiCodePage));
  } catch (const std::invalid_argument&) {
    return platform::AnsiCodePage();
  }
}

// The language key of each session error, and the exit status it means.
struct SessionError {
  const char* key;
  ExitStatus status;
};

SessionError SessionErrorOf(int code) {
  switch (code) {
    case kRenderServerBusy:
      return {"fm_render_server_busy", ExitStatus::kFailed};
    case kRenderNotAuthorised:
      return {"fm_render_necessary_authorized", ExitStatus::kLogonRefused};
    case kRenderUnableToConnect:
      return {"fm_render_unable_to_connect", ExitStatus::kUnreachable};
    default:
      return {"fm_render_connection_interrupted", ExitStatus::kFailed};
  }
}

}  // namespace

CliScreen::CliScreen(CliContext& context, const CommandArguments& arguments,
                     const std::string& entry, bool fullControl, std::optional<int> depthBits)
    : context_(context),
      language_(context.ProgramFolder()),
      codePage_(CodePageOf(context)),
      logons_(context) {
  if (depthBits && *depthBits != 1 && *depthBits != 4 && *depthBits != 8 && *depthBits != 15 &&
      *depthBits != 16 && *depthBits != 24) {
    throw UsageError("--depth is 1, 4, 8, 15, 16 or 24");
  }
  if (!language_.Start(context.Store().ReadText(kOptLanguage), SystemLanguageId()) &&
      !language_.Switch("English")) {
    context.Warn("no language file was found; errors will have no texts");
  }
  const std::optional<std::string> password = ReadPassword(arguments, context.In());
  entry_ =
      ResolveEntry(context.AddressBook(), context.Store(), entry, EntryScope::kAnyServer).record;
  logons_.LogOn(entry_, password);
  entry_->FullControl = fullControl;
  if (depthBits) {
    const int depth = ColorDepthFromBits(*depthBits);
    entry_->Edit([depth](ConnectionSettings& settings) { settings.ColorDepth = depth; });
  }
  render_ = std::make_unique<TRender>(entry_, 1024, 768);
  render_->FOnRenderError = [this](int code) { reportedError_ = code; };
}

CliScreen::~CliScreen() {
  thread_.reset();
  mainThread_.ShutDown();
}

void CliScreen::Open() {
  RouteEnvironment route{context_.AddressBook(), codePage_,
                         static_cast<std::uint16_t>(context_.Store().ReadInt(kOptCallbackPort))};
  thread_ = std::make_unique<TRenderThread>(*render_, RenderThreadEnvironment{route, mainThread_});
  thread_->FOnBlockApplied = [this] { mainThread_.Wake(); };
  thread_->Start();
  WaitForBlocks(1);
}

void CliScreen::CheckSession() {
  mainThread_.Drain();
  if (thread_->Closed()) {
    thread_->Join();
    mainThread_.Drain();
    ThrowSessionError(reportedError_ != 0 ? reportedError_ : thread_->ErrorCode());
  }
}

void CliScreen::ThrowSessionError(int code) {
  if (code == kRenderOk) code = kRenderInterrupted;  // ended by the server without an error
  const SessionError error = SessionErrorOf(code);
  std::string text = language_.Messages().Text(error.key);
  const std::size_t lineEnd = text.find_first_of("\r\n");
  if (lineEnd != std::string::npos) text.resize(lineEnd);  // the window's question is not ours
  if (text.empty()) text = "the remote-screen session failed (error " + std::to_string(code) + ")";
  throw CliError(error.status, text);
}

void CliScreen::WaitForBlocks(std::uint64_t count) {
  mainThread_.RunUntil([&] { return thread_->Closed() || thread_->BlocksApplied() >= count; },
                       kPatience);
  if (thread_->BlocksApplied() < count) CheckSession();
}

void CliScreen::WaitFor(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  mainThread_.RunUntil([&] { return thread_->Closed() || std::chrono::steady_clock::now() >= end; },
                       duration);
  CheckSession();
}

void CliScreen::WaitForEventsSent() {
  const std::uint64_t sent = thread_->EventBlocksSent();
  if (!render_->HasEvents()) return;
  // The sender does not post to this thread, so look again every few milliseconds.
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!thread_->Closed() && (render_->HasEvents() || thread_->EventBlocksSent() == sent) &&
         std::chrono::steady_clock::now() < end) {
    mainThread_.RunUntil([] { return false; }, std::chrono::milliseconds(5));
  }
  CheckSession();
}

void CliScreen::Close() {
  thread_->Terminate();
  thread_->Join();
  mainThread_.Drain();
  if (reportedError_ != 0) ThrowSessionError(reportedError_);
}

}  // namespace qrv::cli
