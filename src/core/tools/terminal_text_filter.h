// Turns a command interpreter's output into text a plain text box can show: line ends become
// "\n", the control sequences of terminals are removed and other control characters are shown
// as visible symbols. Nothing is interpreted (no cursor movement, no colours). The filter keeps
// a small state between pieces, so a sequence split anywhere between two pieces is removed
// whole; it runs in time linear in its input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qrv {

class TerminalTextFilter {
 public:
  // A string sequence (OSC, DCS, APC, PM, SOS) that is still open after this many characters
  // is given up: what follows shows as text again, so a server cannot hide unbounded output.
  static constexpr std::size_t kMaxStringSequence = 4096;
  // A control sequence (CSI) longer than this is given up the same way.
  static constexpr std::size_t kMaxControlSequence = 256;

  // Filters one piece of UTF-8 text and appends the result to `out`. Bytes that are not UTF-8
  // show as U+FFFD.
  void Filter(std::string_view text, std::string& out);
  std::string Filter(std::string_view text) {
    std::string out;
    Filter(text, out);
    return out;
  }
  // Forgets a sequence or a CR still open (a new session).
  void Reset() noexcept;

 private:
  enum class State {
    kText,
    kCarriageReturn,      // a CR, waiting for LF
    kEscape,              // after ESC
    kEscapeIntermediate,  // ESC, then intermediate characters (0x20 to 0x2F)
    kControlSequence,     // CSI: parameters and intermediates up to a final character
    kString,              // OSC, DCS, APC, PM or SOS: up to BEL or ST
    kStringEscape,        // ESC inside a string: "\" ends it
  };

  void Take(char32_t c, std::string& out);
  void Text(char32_t c, std::string& out);

  State state_ = State::kText;
  std::size_t sequenceLength_ = 0;
  std::string partial_;  // the start of a UTF-8 character split between pieces
};

}  // namespace qrv
