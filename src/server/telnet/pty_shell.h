// A real command interpreter under a pseudo-terminal, for the console session: it sees UTF-8
// both ways and a dumb terminal, and it ends with its whole session when the shell object goes.
#pragma once

#include <memory>
#include <string>

#include "core/platform/pseudo_terminal.h"
#include "server/telnet/console_shell.h"
#include "server/telnet/utf8_stream_decoder.h"

namespace qrv::server {

class PtyShell final : public IConsoleShell {
 public:
  // Null, with the reason in `error`, when the program cannot be started.
  static std::unique_ptr<PtyShell> Start(const std::string& program, const std::string& user,
                                         std::string& error);

  std::u16string Read(std::chrono::milliseconds wait, std::size_t maxUnits) override;
  void WriteLine(const std::string& line) override;
  bool Ended() const override { return ended_; }

 private:
  explicit PtyShell(std::unique_ptr<platform::PseudoTerminal> terminal)
      : terminal_(std::move(terminal)) {}

  std::unique_ptr<platform::PseudoTerminal> terminal_;
  Utf8StreamDecoder decoder_;
  bool ended_ = false;
};

}  // namespace qrv::server
