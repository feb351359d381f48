// The synthetic command interpreter: fixed, byte-exact answers for tests and the demo.
//
//   at start        "C:\>"
//   after a line L  L CR LF, the command's output, then "C:\>" again
//   echo TEXT       TEXT CR LF
//   whoami          the account of the mode, CR LF
//   burst MB        MB MiB of numbered 64-character lines (CR LF included)
//   burst-nolf MB   MB MiB of text without any line end
//   hostile         every C0 and C1 control, terminal sequences (an unterminated one too),
//                   lone surrogates and a surrogate pair split between two rounds
//   exit            ends the interpreter
//   anything else   "'WORD' is not recognized as a command." CR LF
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "server/telnet/console_shell.h"

namespace qrv::server {

inline constexpr char16_t kSyntheticPrompt[] = u"C:\\>";
// The bytes of one line of a burst, CR LF included.
inline constexpr std::size_t kBurstLineLength = 64;
// The largest burst the synthetic interpreter makes, in MiB.
inline constexpr std::uint64_t kMaxBurstMegabytes = 4096;

// The output of "hostile" in the pieces the interpreter hands out, one a round.
std::vector<std::u16string> SyntheticHostileOutput();
// Line `index` (from 0) of a burst, CR LF included.
std::u16string SyntheticBurstLine(std::uint64_t index);
// The account "whoami" names for the mode.
std::string SyntheticAccount(int mode, const std::string& user);

class SyntheticShell final : public IConsoleShell {
 public:
  SyntheticShell(int mode, std::string user);

  std::u16string Read(std::chrono::milliseconds wait, std::size_t maxUnits) override;
  void WriteLine(const std::string& line) override;
  bool Ended() const override { return exited_ && pieces_.empty(); }

 private:
  // A piece of output: text, or a burst made as it is read.
  struct Piece {
    std::u16string text;
    std::uint64_t burstUnits = 0;
    std::uint64_t burstMade = 0;
    bool burstLines = true;
  };
  void Say(std::u16string text) { pieces_.push_back({std::move(text)}); }
  void Run(const std::string& line);

  int mode_;
  std::string user_;
  std::deque<Piece> pieces_;  // handed out one a round, never joined
  bool exited_ = false;
};

}  // namespace qrv::server
