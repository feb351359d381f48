// What the screen commands share: the entry and its logon, one remote-screen session on a
// main thread the command drives itself, and the session's errors as the console words them.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_session.h"
#include "cli/command_arguments.h"
#include "cli/password_input.h"
#include "core/lang/language.h"
#include "core/screen/render.h"
#include "core/screen/render_thread.h"

namespace qrv::cli {

class CliContext;

class CliScreen {
 public:
  // Resolves ENTRY (any server), logs on to it and prepares a session in full control or
  // view only, at the colour depth given (else the entry's own). Throws UsageError for a bad
  // depth, CliError for an entry or logon that fails.
  CliScreen(CliContext& context, const CommandArguments& arguments, const std::string& entry,
            bool fullControl, std::optional<int> depthBits = std::nullopt);
  ~CliScreen();

  CliScreen(const CliScreen&) = delete;
  CliScreen& operator=(const CliScreen&) = delete;

  // Starts the session and waits for the first update block. Throws CliError when the
  // session ends first.
  void Open();
  // Runs until `count` update blocks were applied in all, or `duration` has passed.
  void WaitForBlocks(std::uint64_t count);
  void WaitFor(std::chrono::milliseconds duration);
  // Waits until the events queued so far have left for the server.
  void WaitForEventsSent();
  // Ends the session (the end-of-session code goes out). Throws CliError when the session
  // had ended with an error.
  void Close();

  TRender& Render() { return *render_; }
  const TRenderThread& Session() const { return *thread_; }

 private:
  // Throws CliError when the session has ended with an error.
  void CheckSession();
  [[noreturn]] void ThrowSessionError(int code);

  Language language_;
  std::optional<CliSession> session_;
  std::unique_ptr<TRender> render_;
  std::unique_ptr<TRenderThread> thread_;
  // Set by the decoding thread, read by the command's thread.
  std::atomic<int> reportedError_{0};
};

}  // namespace qrv::cli
