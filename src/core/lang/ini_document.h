// A parsed language file in INI form: named sections, each holding its key lines in file order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv {

// One "key=value" line split the way every reader of language files splits it.
struct IniEntry {
  std::string key;
  std::string value;
};

// Splits a line at its first "=". A line without "=", or whose "=" is its first character,
// gives nothing; so does a line whose key is blank. The key is trimmed; the value loses its
// leading and trailing blanks and then its enclosing double quotes (see DequoteIniValue).
// "\n;" sequences stay as they are: they are expanded when a text is looked up or applied.
std::optional<IniEntry> SplitIniLine(std::string_view line);

// A value enclosed in double quotes (at least two characters, the first and the last a
// double quote) loses them and every doubled double quote inside stands for one; any other
// value is returned unchanged. Quotes keep blanks at either end of a text.
std::string DequoteIniValue(std::string_view value);

class IniDocument {
 public:
  // Lines end with CR LF, LF or CR. Blank lines and lines whose first non-blank character is
  // ";" are comments. "[name]" starts a section; a name seen again continues the earlier
  // section. Other lines belong to the current section, trimmed; lines before the first
  // section belong to none and are dropped.
  static IniDocument Parse(std::string_view utf8Text);

  // Section names compare without regard to ASCII letter case.
  bool HasSection(std::string_view name) const;
  // The section's lines in file order; empty when there is no such section.
  const std::vector<std::string>& SectionLines(std::string_view name) const;
  std::vector<std::string> SectionNames() const;

  // The value of the section's last line with that key (case-insensitive), or the fallback.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback = {}) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::string> lines;
  };

  const Section* FindSection(std::string_view name) const;

  std::vector<Section> sections_;
};

}  // namespace qrv
