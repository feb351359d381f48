// The synthetic command interpreter.
#include "server/telnet/synthetic_shell.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "core/wire/text_encoding.h"

namespace qrv::server {
namespace {

constexpr std::u16string_view kCrLf = u"\r\n";
constexpr std::uint64_t kMegabyte = 1024 * 1024;

std::u16string Ascii(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

std::optional<std::uint64_t> Megabytes(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      value > kMaxBurstMegabytes)
    return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::u16string> SyntheticHostileOutput() {
  std::u16string controls;
  for (char16_t c = 0; c < 0x20; ++c)
    controls += c;
  controls += u'\x7F';
  for (char16_t c = 0x80; c < 0xA0; ++c)
    controls += c;
  return {
      u"C0 and C1: " + controls + u"|\r\n",
      u"CSI: \x1B[1;31mred\x1B[0m \x1B[2J\x1B[?25l\x9B"
      u"5A|\r\n",
      u"OSC: \x1B]0;title\x07 \x1B]2;other\x1B\\ DCS: \x1BPq#0;2\x1B\\ APC: \x1B_hidden\x1B\\|\r\n",
      u"lone: \xD800 \xDC00|\r\n",
      u"pair: \xD83D",  // the pair split between two rounds
      u"\xDE00|\r\n",
      u"unterminated: \x1B]0;" + std::u16string(5000, u'o') + u"|\r\n",
  };
}

std::u16string SyntheticBurstLine(std::uint64_t index) {
  char head[32];
  std::snprintf(head, sizeof head, "burst line %010llu ", static_cast<unsigned long long>(index));
  std::u16string line = Ascii(head);
  line.resize(kBurstLineLength - 2, u'.');
  line += kCrLf;
  return line;
}

std::string SyntheticAccount(int mode, const std::string& user) {
  if (mode == kShellSystem) return "nt authority\\system";
  return "synthetic-pc\\" + (user.empty() ? std::string("operator") : user);
}

SyntheticShell::SyntheticShell(int mode, std::string user) : mode_(mode), user_(std::move(user)) {
  Say(kSyntheticPrompt);
}

std::u16string SyntheticShell::Read(std::chrono::milliseconds, std::size_t maxUnits) {
  // Output comes only as the answer to a line, so there is nothing to wait for.
  if (pieces_.empty() || maxUnits == 0) return {};
  Piece& piece = pieces_.front();
  std::u16string out;
  if (piece.burstUnits == 0) {
    if (piece.text.size() <= maxUnits) {
      out = std::move(piece.text);
      pieces_.pop_front();
    } else {
      out = piece.text.substr(0, maxUnits);
      piece.text.erase(0, maxUnits);
    }
    return out;
  }
  const std::uint64_t count = std::min<std::uint64_t>(maxUnits, piece.burstUnits - piece.burstMade);
  out.reserve(count);
  std::uint64_t at = piece.burstMade;
  while (out.size() < count) {
    if (piece.burstLines) {
      const std::u16string line = SyntheticBurstLine(at / kBurstLineLength);
      const std::size_t offset = at % kBurstLineLength;
      const std::size_t take = std::min<std::size_t>(line.size() - offset, count - out.size());
      out.append(line, offset, take);
      at += take;
    } else {
      out += static_cast<char16_t>(u'a' + at % 26);
      ++at;
    }
  }
  piece.burstMade = at;
  if (piece.burstMade == piece.burstUnits) pieces_.pop_front();
  return out;
}

void SyntheticShell::WriteLine(const std::string& line) {
  if (exited_) return;
  Say(Utf8ToUtf16(line) + std::u16string(kCrLf));
  Run(line);
  if (!exited_) Say(kSyntheticPrompt);
}

void SyntheticShell::Run(const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::string word = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (word == "echo") {
    Say(Utf8ToUtf16(rest) + std::u16string(kCrLf));
  } else if (word == "whoami") {
    Say(Utf8ToUtf16(SyntheticAccount(mode_, user_)) + std::u16string(kCrLf));
  } else if ((word == "burst" || word == "burst-nolf") && Megabytes(rest)) {
    Piece burst;
    burst.burstUnits = *Megabytes(rest) * kMegabyte;
    burst.burstLines = word == "burst";
    if (burst.burstUnits > 0) pieces_.push_back(std::move(burst));
    if (word == "burst-nolf") Say(std::u16string(kCrLf));
  } else if (word == "hostile") {
    for (std::u16string& piece : SyntheticHostileOutput())
      Say(std::move(piece));
  } else if (word == "exit") {
    exited_ = true;
  } else if (!word.empty()) {
    Say(u"'" + Utf8ToUtf16(word) + u"' is not recognized as a command." + std::u16string(kCrLf));
  }
}

}  // namespace qrv::server
