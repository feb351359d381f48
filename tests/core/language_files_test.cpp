// The language files shipped in lang/: every key the code looks up has an English text, and
// every other language speaks of the same keys with the same placeholders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/error_table.h"
#include "core/lang/ascii_text.h"
#include "core/lang/ini_document.h"
#include "core/lang/language_choice.h"
#include "core/lang/lng_files_manager.h"

namespace qrv {
namespace {

// Paths resolve against the source tree, so the tests read the lang/ and src/ files as checked in.
const std::filesystem::path kSourceFolder = QUORVANE_SOURCE_DIR;
const std::filesystem::path kLanguageFolder = kSourceFolder / "lang";

// Binary mode keeps \r bytes, so the parser sees each file's own line ends; a file that cannot be
// opened reads as empty.
std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Every key given as a literal to a Text(...) or Format(...) call in src/, with the first
// file that uses it.
std::map<std::string, std::string> KeysLookedUpInSources() {
  // \b keeps names such as MyText( from matching, and only a literal first argument of letters,
  // digits and underscores counts; keys built at run time are not seen.
  static const std::regex kLookup(R"re(\b(?:Text|Format)\(\s*"([A-Za-z0-9_]+)")re");
  std::map<std::string, std::string> keys;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSourceFolder / "src")) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    const std::string text = ReadWholeFile(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), kLookup), end; it != end; ++it) {
      // Keys are lower-cased to match ReadMessages; emplace keeps the first file seen, in the
      // directory iterator's order.
      keys.emplace(ToLowerAscii((*it)[1].str()),
                   entry.path().lexically_relative(kSourceFolder).string());
    }
  }
  return keys;
}

struct LanguageFileMessages {
  std::map<std::string, std::string> texts;  // lower-case key -> text
  std::vector<std::string> problems;
};

// The "_messages" of a shipped file, with whatever is wrong in its lines.
LanguageFileMessages ReadMessages(const std::filesystem::path& file) {
  LanguageFileMessages result;
  const IniFileLoad load = LoadIniFile(file);
  // A file that fails to load gives one problem and no texts.
  if (!load.result) {
    result.problems.push_back(load.result.description);
    return result;
  }
  for (const std::string& line : load.document->SectionLines("_messages")) {
    const auto entry = SplitIniLine(line);
    if (!entry) {
      result.problems.push_back("not a key line: " + line);
    } else if (!result.texts.emplace(ToLowerAscii(entry->key), entry->value).second) {
      result.problems.push_back("key given twice: " + entry->key);
    } else if (entry->value.empty()) {
      result.problems.push_back("empty text: " + entry->key);
    }
  }
  return result;
}

std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items)
    text += "\n  " + item;
  return text;
}

// The argument slots of a text's placeholders as "index:kind", sorted, so that a translation
// may reorder its arguments ("%1:s ... %0:s") but not change them.
std::vector<std::string> PlaceholderSlots(const std::string& text) {
  // Matches %%, or % with an optional "index:", an optional minus, width and precision, then a
  // type letter; width and precision take no part in the slot.
  static const std::regex kPlaceholder(R"re(%%|%(?:(\d+):)?-?\d*(?:\.\d*)?([A-Za-z]))re");
  std::vector<std::string> slots;
  int next = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), kPlaceholder), end; it != end; ++it) {
    if ((*it)[0] == "%%") continue;
    // An explicit index resets the count and later unindexed placeholders go on from it: "%1:s %s"
    // gives 1:text and 2:text.
    if ((*it)[1].matched) next = std::stoi((*it)[1].str());
    const char type = ToLowerAscii((*it)[2].str()[0]);
    // Letters other than s, d, u and x, such as f, all count as number.
    const char* kind = type == 's'                                   ? "text"
                       : (type == 'd' || type == 'u' || type == 'x') ? "integer"
                                                                     : "number";
    slots.push_back(std::to_string(next++) + ":" + kind);
  }
  // Sorting drops order, so "%0:s %1:d" and "%1:d ... %0:s" both give 0:text, 1:integer.
  std::sort(slots.begin(), slots.end());
  return slots;
}

TEST(LanguageFilesTest, EnglishHasEveryKeyTheCodeLooksUp) {
  const auto lookedUp = KeysLookedUpInSources();
  // Stops a regex or path that finds nothing from letting the check below pass on an empty set.
  ASSERT_FALSE(lookedUp.empty()) << "no Text(\"...\") calls found under " << kSourceFolder;
  const LanguageFileMessages english = ReadMessages(kLanguageFolder / "English.lng");
  std::vector<std::string> missing;
  for (const auto& [key, file] : lookedUp) {
    if (!english.texts.contains(key)) missing.push_back(key + " (" + file + ")");
  }
  EXPECT_TRUE(missing.empty()) << "keys without an English text:" << Listed(missing);
}

// The error table's keys are looked up through the table, not as literals in Text(...).
TEST(LanguageFilesTest, EnglishHasEveryKeyOfTheErrorTable) {
  // Each code range is walked by integer casts from its first to its last named value; entries
  // with an empty key need no text and are skipped.
  std::vector<ErrorEntry> entries;
  for (int code = kRenderOk; code <= kRenderInterrupted; ++code)
    entries.push_back(ErrorOf(static_cast<RenderErrorCode>(code)));
  for (int code = kTransferDone; code <= kTransferNoList; ++code)
    entries.push_back(TransferErrorOf(code));
  for (int outcome = 0; outcome <= static_cast<int>(LogonOutcome::kFailed); ++outcome)
    entries.push_back(ErrorOf(static_cast<LogonOutcome>(outcome)));
  const LanguageFileMessages english = ReadMessages(kLanguageFolder / "English.lng");
  std::vector<std::string> missing;
  for (const ErrorEntry& entry : entries) {
    // Error-table keys are compared as written, not lower-cased like the keys found in sources.
    if (!entry.key.empty() && !english.texts.contains(std::string(entry.key)))
      missing.emplace_back(entry.key);
  }
  EXPECT_TRUE(missing.empty()) << "error-table keys without an English text:" << Listed(missing);
}

TEST(LanguageFilesTest, EveryShippedFileIsWellFormed) {
  for (const std::string& name : ListLanguages(kLanguageFolder)) {
    SCOPED_TRACE(name);
    // ListLanguages yields names without the .lng ending, which is added back here.
    const auto file = kLanguageFolder / (name + ".lng");
    const LanguageFileMessages messages = ReadMessages(file);
    EXPECT_TRUE(messages.problems.empty()) << Listed(messages.problems);
    EXPECT_FALSE(messages.texts.empty());
    const IniFileLoad load = LoadIniFile(file);
    ASSERT_TRUE(load.result);
    // The file is loaded again to read _system, which ReadMessages does not keep.
    const std::string id = load.document->ReadString("_system", "language_id");
    EXPECT_FALSE(id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        << "language_id is not a decimal number: '" << id << "'";
  }
}

TEST(LanguageFilesTest, OtherLanguagesUseEnglishKeysAndPlaceholders) {
  const LanguageFileMessages english = ReadMessages(kLanguageFolder / "English.lng");
  const auto names = ListLanguages(kLanguageFolder);
  // Without English in the list, every other file's keys would all be reported as not English.
  ASSERT_NE(std::find(names.begin(), names.end(), "English"), names.end());
  for (const std::string& name : names) {
    if (name == "English") continue;
    SCOPED_TRACE(name);
    std::vector<std::string> faults;
    // Only the other file's keys are walked, so English keys it lacks are left to the last test.
    for (const auto& [key, text] : ReadMessages(kLanguageFolder / (name + ".lng")).texts) {
      const auto found = english.texts.find(key);
      if (found == english.texts.end()) {
        faults.push_back(key + ": not an English key");
      } else if (PlaceholderSlots(text) != PlaceholderSlots(found->second)) {
        faults.push_back(key + ": placeholders differ from English");
      }
    }
    EXPECT_TRUE(faults.empty()) << Listed(faults);
  }
}

// Every shipped language has every text of English: each message, and each property line of
// each window section. A missing message would show the English text, a missing property
// line the control's English default: half-translated windows.
TEST(LanguageFilesTest, EveryShippedLanguageHasEveryTextOfEnglish) {
  // Key sets per section, lower-cased; lines that do not split are ignored.
  const auto keysOf = [](const IniDocument& document, const std::string& section) {
    std::set<std::string> keys;
    for (const std::string& line : document.SectionLines(section)) {
      if (const auto entry = SplitIniLine(line)) keys.insert(ToLowerAscii(entry->key));
    }
    return keys;
  };
  const IniFileLoad english = LoadIniFile(kLanguageFolder / "English.lng");
  ASSERT_TRUE(english.result);
  for (const std::string& name : ListLanguages(kLanguageFolder)) {
    if (name == "English") continue;
    SCOPED_TRACE(name);
    const IniFileLoad other = LoadIniFile(kLanguageFolder / (name + ".lng"));
    ASSERT_TRUE(other.result);
    std::vector<std::string> missing;
    for (const std::string& section : english.document->SectionNames()) {
      // _system holds file settings such as language_id, not texts, so it is not compared.
      if (section == "_system") continue;
      // Section lookup ignores case, and a section the other file lacks gives an empty set, so all
      // of its English keys are reported.
      const std::set<std::string> theirs = keysOf(*other.document, section);
      for (const std::string& key : keysOf(*english.document, section)) {
        if (!theirs.contains(key)) missing.push_back("[" + section + "] " + key);
      }
    }
    EXPECT_TRUE(missing.empty()) << "texts without a translation:" << Listed(missing);
  }
}

}  // namespace
}  // namespace qrv
