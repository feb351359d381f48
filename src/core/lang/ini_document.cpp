// Parsing language files in INI form and splitting their key lines.
#include "core/lang/ini_document.h"

#include <utility>

#include "core/lang/ascii_text.h"

namespace qrv {
namespace {

constexpr char kQuote = '"';

// Calls onLine for every line of the text, with CR LF, LF and a lone CR as line ends.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine) {
  // "a\r\nb\rc\n" yields "a", "b" and "c". A final line end adds no empty line, but "a\n\nb"
  // yields an empty middle line. Empty text yields no lines.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
      ++end;
    onLine(text.substr(start, end - start));
    // CR followed by LF is one line end; without this step the LF would end a second, empty line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
}

}  // namespace

// Text shorter than 2 characters, or not quoted at both ends, is returned as it is, so a lone
// quote stays.
std::string DequoteIniValue(std::string_view value) {
  if (value.size() < 2 || value.front() != kQuote || value.back() != kQuote) {
    return std::string(value);
  }
  const std::string_view inner = value.substr(1, value.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    // The second quote of a doubled pair is skipped: the quoted text say ""hi"" becomes say "hi".
    // A single inner quote is kept.
    if (inner[i] == kQuote && i + 1 < inner.size() && inner[i + 1] == kQuote) ++i;
  }
  return out;
}

std::optional<IniEntry> SplitIniLine(std::string_view line) {
  const std::size_t equals = line.find('=');
  // "=x" gives nothing. "a=b=c" splits at the first "=", giving key a and value b=c.
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  const std::string_view key = TrimBlanks(line.substr(0, equals));
  // A key of only blanks, such as " =x", also gives nothing.
  if (key.empty()) return std::nullopt;
  return IniEntry{std::string(key), DequoteIniValue(TrimBlanks(line.substr(equals + 1)))};
}

IniDocument IniDocument::Parse(std::string_view utf8Text) {
  IniDocument document;
  // An index, not a pointer: adding a section may move the others.
  std::optional<std::size_t> current;
  // Lines are trimmed before the tests, so indented comments and section headers are recognised.
  ForEachLine(utf8Text, [&](std::string_view rawLine) {
    const std::string_view line = TrimBlanks(rawLine);
    if (line.empty() || line.front() == ';') return;
    // "[]" qualifies and opens a section with an empty name.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string_view name = TrimBlanks(line.substr(1, line.size() - 2));
      for (std::size_t i = 0; i < document.sections_.size(); ++i) {
        // A repeated header switches back to the earlier section and keeps that section's first
        // spelling of the name.
        if (EqualsIgnoreAsciiCase(document.sections_[i].name, name)) {
          current = i;
          return;
        }
      }
      current = document.sections_.size();
      document.sections_.push_back(Section{std::string(name), {}});
      return;
    }
    // Every other line is stored trimmed, including lines without "=", and a line before any
    // header is dropped. Readers split lines later with SplitIniLine.
    if (current) document.sections_[*current].lines.emplace_back(line);
  });
  return document;
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  for (const Section& section : sections_) {
    if (EqualsIgnoreAsciiCase(section.name, name)) return &section;
  }
  return nullptr;
}

bool IniDocument::HasSection(std::string_view name) const {
  return FindSection(name) != nullptr;
}

const std::vector<std::string>& IniDocument::SectionLines(std::string_view name) const {
  // A static empty vector gives a missing section a reference that stays valid after the call.
  static const std::vector<std::string> kNoLines;
  const Section* section = FindSection(name);
  return section != nullptr ? section->lines : kNoLines;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const Section& section : sections_)
    names.push_back(section.name);
  return names;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  std::optional<std::string> found;
  // The loop does not stop at a match, so a later line with the same key wins: with k=a and then
  // K=b, the result is "b". Lines that SplitIniLine rejects are skipped.
  for (const std::string& line : SectionLines(section)) {
    if (auto entry = SplitIniLine(line); entry && EqualsIgnoreAsciiCase(entry->key, key)) {
      found = std::move(entry->value);
    }
  }
  return found ? std::move(*found) : std::string(fallback);
}

}  // namespace qrv
