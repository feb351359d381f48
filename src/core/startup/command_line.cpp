// The console's command-line grammar and the hand-over message.
#include "core/startup/command_line.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/wire/delimited_text.h"

namespace qrv {
namespace {

// The value keywords, longest first where one begins another.
constexpr std::string_view kName = "NAME:";
constexpr std::string_view kId = "ID:";
constexpr std::string_view kPassword = "PASSWORD:";
// "PASSWORD:" and "PASSWORD-FILE:" share their first eight letters and part at the ninth
// character, ":" against "-", so neither keyword matches a parameter written with the other.
constexpr std::string_view kPasswordFile = "PASSWORD-FILE:";
constexpr std::string_view kFileName = "FILENAME:";

// The sub-switches of "SHUTDOWN", the one that wins first when several are given.
struct ShutdownSwitch {
  std::string_view keyword;
  // The value stored in ConsoleCommandLine::shutdownKind when this sub-switch wins.
  int kind;
};
// The index is the rank and a lower rank wins, so "-lock -restart" and "-restart -lock" both end
// with kind 3.
constexpr ShutdownSwitch kShutdownSwitches[] = {
    {"LOCK", 3}, {"SWITCHOFF", 2}, {"POWEROFF", 1}, {"RESTART", 0}};

constexpr std::string_view kHidden = "HIDDEN";

// Only the keyword's length is compared, so this is a prefix test: "FTPSERVER" starts with "FTP"
// and selects file transfer. Converting to unsigned char before toupper keeps bytes above 127
// defined.
bool StartsWithNoCase(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(keyword[i])))
      return false;
  }
  return true;
}

// The parameter without any "-", "/" or "\" characters: the form its switch is read from.
std::string SwitchForm(std::string_view parameter) {
  // Each such character is dropped wherever it stands, so "-shut-down" reads as "SHUTDOWN", while
  // "_" in "send_message" is kept.
  std::string form;
  for (const char c : parameter)
    if (c != '-' && c != '/' && c != '\\') form += c;
  return form;
}

// The value of a value keyword: the parameter may begin with "/" or "\" characters (as
// switches do); the value is everything after the keyword, untouched.
std::optional<std::string> ValueOf(std::string_view parameter, std::string_view keyword) {
  // Only leading "/" and "\" are skipped, not "-": "/NAME:Office" gives "Office", but
  // "-NAME:Office" carries no value and is read as a switch instead. A parameter made only of
  // slashes gives nullopt.
  const std::size_t start = parameter.find_first_not_of("/\\");
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view rest = parameter.substr(start);
  if (!StartsWithNoCase(rest, keyword)) return std::nullopt;
  // The value may be empty: "ID:" still yields an empty string, which counts as present for
  // NamesEntry.
  return std::string(rest.substr(keyword.size()));
}

// Reads a value keyword into the line; false when the parameter carries none.
bool ReadValue(std::string_view parameter, ConsoleCommandLine& line) {
  // "PASSWORD-FILE:" before "PASSWORD:" is not needed (the "-" tells them apart), but the
  // order keeps the longer keyword first for the reader.
  const std::pair<std::string_view, std::optional<std::string> ConsoleCommandLine::*> values[] = {
      {kPasswordFile, &ConsoleCommandLine::passwordFile},
      {kPassword, &ConsoleCommandLine::password},
      {kFileName, &ConsoleCommandLine::fileName},
      {kName, &ConsoleCommandLine::name},
      {kId, &ConsoleCommandLine::id},
  };
  // The first keyword that matches takes the parameter, and its value replaces any earlier one of
  // the same keyword.
  for (const auto& [keyword, member] : values) {
    if (std::optional<std::string> value = ValueOf(parameter, keyword)) {
      line.*member = std::move(value);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view SwitchOfMode(Mode mode) {
  for (const ModeSwitch& entry : kModeSwitches)
    if (entry.mode == mode) return entry.keyword;
  return {};
}

ConsoleCommandLine ParseConsoleCommandLine(const std::vector<std::string>& parameters) {
  ConsoleCommandLine line;
  // The rank of the best shutdown sub-switch seen so far. Starting one past the end lets the first
  // sub-switch of any rank be taken, and later ones only when they rank lower.
  int shutdownRank = static_cast<int>(std::size(kShutdownSwitches));
  for (const std::string& parameter : parameters) {
    if (ReadValue(parameter, line)) continue;
    const std::string form = SwitchForm(parameter);
    for (const ModeSwitch& entry : kModeSwitches) {
      // Several switches: the one of the highest action code wins.
      if (StartsWithNoCase(form, entry.keyword) &&
          (!line.mode || ToActionCode(entry.mode) > ToActionCode(*line.mode)))
        line.mode = entry.mode;
    }
    // The sub-switches are read whether or not "SHUTDOWN" is present, so "-lock" alone still sets
    // shutdownKind.
    for (int rank = 0; rank < shutdownRank; ++rank) {
      if (StartsWithNoCase(form, kShutdownSwitches[rank].keyword)) {
        shutdownRank = rank;
        line.shutdownKind = kShutdownSwitches[rank].kind;
        break;
      }
    }
    // A flag only: it never sets or changes the mode.
    if (StartsWithNoCase(form, kHidden)) line.hidden = true;
  }
  return line;
}

std::vector<std::string> HandOverParameters(const std::vector<std::string>& parameters,
                                            const std::string& workingFolder) {
  std::vector<std::string> handed;
  handed.reserve(parameters.size());
  for (const std::string& parameter : parameters) {
    const std::optional<std::string> file = ValueOf(parameter, kPasswordFile);
    // Empty values and absolute paths pass unchanged, as does every other parameter, so the count
    // and order of parameters stay the same.
    if (file && !file->empty() && std::filesystem::path(*file).is_relative()) {
      // The value is the parameter's tail, so this prefix keeps any leading slashes and the
      // keyword in the user's own case: "/Password-File:pw.txt" with working folder "/home/u"
      // becomes "/Password-File:/home/u/pw.txt".
      const std::size_t keywordEnd = parameter.size() - file->size();
      handed.push_back(parameter.substr(0, keywordEnd) +
                       (std::filesystem::path(workingFolder) / *file).lexically_normal().string());
    } else {
      handed.push_back(parameter);
    }
  }
  return handed;
}

std::string EncodeHandOver(const std::string& programPath,
                           const std::vector<std::string>& parameters) {
  std::vector<std::string> items;
  items.reserve(parameters.size() + 1);
  // The program path goes first so that DecodeHandOver can drop item zero and get back exactly the
  // parameters.
  items.push_back(programPath);
  items.insert(items.end(), parameters.begin(), parameters.end());
  return ToCommaText(items);
}

std::vector<std::string> DecodeHandOver(std::string_view message) {
  std::vector<std::string> items = FromCommaText(message);
  // With no items there is no program path to drop.
  if (!items.empty()) items.erase(items.begin());
  return items;
}

std::optional<ProgramOptions> SplitProgramOptions(const std::vector<std::string>& arguments,
                                                  std::string* error) {
  ProgramOptions options;
  const std::pair<std::string_view, std::optional<std::string> ProgramOptions::*> folders[] = {
      {"--data-dir", &ProgramOptions::dataFolder},
      {"--program-dir", &ProgramOptions::programFolder},
  };
  // Options are matched whole and case-sensitively, so "--DATA-DIR" or "--data-dirx" fall through
  // as command-line parameters.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      continue;
    }
    bool taken = false;
    for (const auto& [option, member] : folders) {
      if (argument == option) {
        if (i + 1 >= arguments.size()) {
          if (error) *error = std::string(option) + " needs a folder";
          return std::nullopt;
        }
        // The next argument becomes the folder whatever it looks like, so "--data-dir --help" sets
        // the folder to "--help". A repeated option replaces the earlier folder.
        options.*member = arguments[++i];
        taken = true;
      } else if (argument.size() > option.size() && argument.starts_with(option) &&
                 argument[option.size()] == '=') {
        // "--data-dir=" with nothing after "=" gives an empty folder rather than an error.
        options.*member = argument.substr(option.size() + 1);
        taken = true;
      }
      // Once taken, the argument is not tested against the remaining option.
      if (taken) break;
    }
    if (!taken) options.parameters.push_back(argument);
  }
  return options;
}

}  // namespace qrv
