// The filter from interpreter output to shown text.
#include "core/tools/terminal_text_filter.h"

#include "core/base/utf8_sequence.h"

namespace qrv {
namespace {

constexpr char32_t kEsc = 0x1B;
constexpr char32_t kBel = 0x07;
constexpr char32_t kReplacement = 0xFFFD;
// C0 controls show as the Unicode control pictures (U+2400 + code), DEL as U+2421; C1
// controls, which have no pictures, as U+2426 (a substitute mark).
constexpr char32_t kControlPictures = 0x2400;
constexpr char32_t kDeletePicture = 0x2421;
constexpr char32_t kC1Picture = 0x2426;

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length a UTF-8 lead byte announces; 0 for a byte that cannot lead.
std::size_t AnnouncedLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The string sequences: OSC, DCS, APC, PM, SOS, by the character after ESC. Their one-character
// C1 forms open nothing here, as in UTF-8 terminals: they show as C1 controls.
bool OpensStringAfterEscape(char32_t c) {
  return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

}  // namespace

void TerminalTextFilter::Reset() noexcept {
  state_ = State::kText;
  sequenceLength_ = 0;
  partial_.clear();
}

void TerminalTextFilter::Filter(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  std::size_t i = 0;
  // A character split at the end of the last piece: complete it from this one.
  while (!partial_.empty() && i < text.size()) {
    const std::size_t need = AnnouncedLength(static_cast<unsigned char>(partial_[0]));
    partial_ += text[i++];
    char32_t c = 0;
    if (Utf8SequenceLength(partial_, &c) == partial_.size()) {
      partial_.clear();
      Take(c, out);
    } else if (partial_.size() >= need ||
               (static_cast<unsigned char>(partial_.back()) & 0xC0) != 0x80) {
      // Not a character after all: one replacement, and the byte that broke it starts over.
      const bool brokeByLead = (static_cast<unsigned char>(partial_.back()) & 0xC0) != 0x80;
      partial_.clear();
      Take(kReplacement, out);
      if (brokeByLead) --i;
    }
  }
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      Take(byte, out);
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = Utf8SequenceLength(text.substr(i), &c);
    if (length > 0) {
      Take(c, out);
      i += length;
      continue;
    }
    const std::size_t need = AnnouncedLength(byte);
    const std::size_t left = text.size() - i;
    if (need > left) {
      // Possibly a character cut at the end of the piece: keep it if its bytes so far fit.
      bool fits = true;
      for (std::size_t k = 1; k < left; ++k)
        fits = fits && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (fits) {
        partial_.assign(text.substr(i));
        return;
      }
    }
    Take(kReplacement, out);
    ++i;
  }
}

void TerminalTextFilter::Text(char32_t c, std::string& out) {
  if (c == '\n') {
    out += '\n';
  } else if (c == '\r') {
    state_ = State::kCarriageReturn;
  } else if (c == '\t') {
    out += '\t';
  } else if (c == 0x08 || c == kBel || c == 0) {
    // Backspace, bell and NUL are dropped: nothing here can move back or ring.
  } else if (c < 0x20) {
    AppendUtf8(kControlPictures + c, out);
  } else if (c == 0x7F) {
    AppendUtf8(kDeletePicture, out);
  } else if (c >= 0x80 && c <= 0x9F) {
    AppendUtf8(kC1Picture, out);
  } else {
    AppendUtf8(c, out);
  }
}

void TerminalTextFilter::Take(char32_t c, std::string& out) {
  switch (state_) {
    case State::kCarriageReturn:
      state_ = State::kText;
      if (c == '\n') {
        out += '\n';
        return;
      }
      break;  // a lone CR is dropped; c is read as text below
    case State::kEscape:
      if (c == '[') {
        state_ = State::kControlSequence;
        sequenceLength_ = 0;
        return;
      }
      if (OpensStringAfterEscape(c)) {
        state_ = State::kString;
        sequenceLength_ = 0;
        return;
      }
      if (c >= 0x20 && c <= 0x2F) {
        state_ = State::kEscapeIntermediate;
        return;
      }
      state_ = State::kText;
      if (c >= 0x30 && c <= 0x7E) return;  // ESC x: a two-character sequence
      break;  // ESC before anything else is dropped, the character read as text
    case State::kEscapeIntermediate:
      if (c >= 0x20 && c <= 0x2F) return;
      state_ = State::kText;
      if (c >= 0x30 && c <= 0x7E) return;
      break;
    case State::kControlSequence:
      if (c >= 0x40 && c <= 0x7E) {
        state_ = State::kText;
        return;
      }
      if (c >= 0x20 && c <= 0x3F && ++sequenceLength_ <= kMaxControlSequence) return;
      state_ = State::kText;  // not part of a sequence: shown as usual
      break;
    case State::kString:
      if (c == kBel || c == 0x9C) {
        state_ = State::kText;
        return;
      }
      if (c == kEsc) {
        state_ = State::kStringEscape;
        return;
      }
      if (++sequenceLength_ <= kMaxStringSequence) return;
      state_ = State::kText;
      break;
    case State::kStringEscape:
      if (c == '\\') {
        state_ = State::kText;
        return;
      }
      // ESC inside a string that is not ST: the string ends, the ESC begins anew.
      state_ = State::kEscape;
      Take(c, out);
      return;
    case State::kText:
      break;
  }
  if (c == kEsc) {
    state_ = State::kEscape;
  } else {
    Text(c, out);
  }
}

}  // namespace qrv
