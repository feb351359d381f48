// The screen commands' session: logon, the session thread, and its errors.
#include "cli/screen/cli_screen.h"

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/options_store.h"
#include "core/base/error_table.h"
#include "core/lang/locale_language_id.h"
#include "core/screen/screen_limits.h"

namespace qrv::cli {

// The steps run in this order: depth check, language, logon, entry settings, then the render. A
// bad depth therefore fails before any logon is tried.
CliScreen::CliScreen(CliContext& context, const CommandArguments& arguments,
                     const std::string& entry, bool fullControl, std::optional<int> depthBits)
    : language_(context.ProgramFolder()) {
  // Only the six listed depths pass. For example, 12 passes the screenshot command's 1..32 range
  // but stops here.
  if (depthBits && *depthBits != 1 && *depthBits != 4 && *depthBits != 8 && *depthBits != 15 &&
      *depthBits != 16 && *depthBits != 24) {
    throw UsageError("--depth is 1, 4, 8, 15, 16 or 24");
  }
  // The saved language option is tried together with the system language id. Only when that fails
  // and switching to English fails too is a warning given, and the session still goes on.
  if (!language_.Start(context.Store().ReadText(kOptLanguage), SystemLanguageId()) &&
      !language_.Switch("English")) {
    context.Warn("no language file was found; errors will have no texts");
  }
  session_.emplace(context, arguments, entry);
  // The logon comes before the render exists, so a failed logon throws before any render or thread
  // is made.
  session_->LogOn();
  const ConnectionPtr& record = session_->Entry();
  // Full control and the depth are written into the entry record that the render is then built on.
  // The depth is stored as ColorDepthFromBits' value, not as bits.
  record->FullControl = fullControl;
  if (depthBits) {
    const int depth = ColorDepthFromBits(*depthBits);
    record->Edit([depth](ConnectionSettings& settings) { settings.ColorDepth = depth; });
  }
  // The render starts at 1024x768. Its error callback only stores the code in the atomic
  // reportedError_.
  render_ = std::make_unique<TRender>(record, 1024, 768);
  render_->FOnRenderError = [this](RenderErrorCode code) { reportedError_ = code; };
}

// The thread was built on *render_ and on the session's main thread, so it is released before
// them.
CliScreen::~CliScreen() {
  thread_.reset();
}

// The thread gets the session's route and main thread. Each applied block wakes the main thread so
// that RunUntil tests its condition again. Open returns after the first block, or WaitForBlocks
// throws.
void CliScreen::Open() {
  QueuedMainThread& mainThread = session_->MainThread();
  thread_ = std::make_unique<TRenderThread>(*render_,
                                            RenderThreadEnvironment{session_->Route(), mainThread});
  thread_->FOnBlockApplied = [&mainThread] { mainThread.Wake(); };
  thread_->Start();
  WaitForBlocks(1);
}

// Runs work posted to the main thread. If the thread has closed, it joins it, runs what the thread
// posted last, and throws, preferring a code the render reported over the thread's own code. A
// session still running returns without a throw.
void CliScreen::CheckSession() {
  session_->MainThread().Drain();
  if (thread_->Closed()) {
    thread_->Join();
    session_->MainThread().Drain();
    const int reported = reportedError_.load();
    ThrowSessionError(reported != 0 ? reported : thread_->ErrorCode());
  }
}

void CliScreen::ThrowSessionError(int code) {
  if (code == kRenderOk) code = kRenderInterrupted;  // ended by the server without an error
  const ErrorEntry error = ErrorOf(static_cast<RenderErrorCode>(code));
  // Only the first line of the message text is kept. With no text at all, as when no language file
  // loaded, the message falls back to one carrying the numeric code. The kind defaults to
  // kConnectionClosed.
  std::string text = language_.Messages().Text(error.key);
  const std::size_t lineEnd = text.find_first_of("\r\n");
  if (lineEnd != std::string::npos) text.resize(lineEnd);  // the window's question is not ours
  if (text.empty()) text = "the remote-screen session failed (error " + std::to_string(code) + ")";
  CliSession::Fail(error.kind.value_or(ErrorKind::kConnectionClosed), text);
}

// Waits up to the session's patience. If the count is still short, CheckSession throws only when
// the session has closed, so a session still running after the patience runs out returns without
// an error.
void CliScreen::WaitForBlocks(std::uint64_t count) {
  session_->MainThread().RunUntil(
      [&] { return thread_->Closed() || thread_->BlocksApplied() >= count; },
      session_->Environment().patience);
  if (thread_->BlocksApplied() < count) CheckSession();
}

// Runs for the whole duration unless the session closes first, then checks the session.
void CliScreen::WaitFor(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  session_->MainThread().RunUntil(
      [&] { return thread_->Closed() || std::chrono::steady_clock::now() >= end; }, duration);
  CheckSession();
}

// The sent count is taken first so that a send during the loop is seen. With nothing queued the
// method returns at once, without a check. Otherwise it waits until the queue is empty and the
// count has moved, the session closes, or the patience runs out.
void CliScreen::WaitForEventsSent() {
  const std::uint64_t sent = thread_->EventBlocksSent();
  if (!render_->HasEvents()) return;
  // The sender does not post to this thread, so look again every few milliseconds.
  const auto end = std::chrono::steady_clock::now() + session_->Environment().patience;
  while (!thread_->Closed() && (render_->HasEvents() || thread_->EventBlocksSent() == sent) &&
         std::chrono::steady_clock::now() < end) {
    session_->MainThread().RunUntil([] { return false; }, std::chrono::milliseconds(5));
  }
  CheckSession();
}

// Terminates and joins the thread, then runs what it posted. Only a code the render reported
// raises an error here.
void CliScreen::Close() {
  thread_->Terminate();
  thread_->Join();
  session_->MainThread().Drain();
  if (const int reported = reportedError_.load(); reported != 0) ThrowSessionError(reported);
}

}  // namespace qrv::cli
