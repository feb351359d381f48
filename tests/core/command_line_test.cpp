// The console's command-line grammar: switches in any spelling, the winning mode and
// shutdown kind, values kept as typed, the hand-over message and the program's own options.
#include <gtest/gtest.h>

#include <fstream>

#include "core/startup/command_line.h"
#include "core/startup/password_file.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using Parameters = std::vector<std::string>;

// An actionCode of 0 means no mode was chosen. shutdownKind is empty unless a shutdown sub-switch
// was given.
struct ModeCase {
  Parameters parameters;
  int actionCode;
  std::optional<int> shutdownKind;
  bool hidden;
};

TEST(CommandLineTest, ModeAndSubSwitches) {
  // A switch may start with "-", "/", "\" or even "--/", or end with "-" as in "ftp-", and its
  // case does not matter. Unknown switches are ignored. When several modes or shutdown kinds are
  // given, order does not decide: VIEWONLY after FULLCONTROL still gives 2, and LOCK before
  // RESTART still gives 3.
  const ModeCase cases[] = {
      {{"-ftp"}, 3, std::nullopt, false},
      {{"/FTP"}, 3, std::nullopt, false},
      {{"\\Ftp"}, 3, std::nullopt, false},
      {{"--/ftp"}, 3, std::nullopt, false},
      {{"FULLCONTROL", "VIEWONLY"}, 2, std::nullopt, false},
      {{"/viewonly", "/fullcontrol"}, 2, std::nullopt, false},
      {{"/chat", "/send_message", "/rdp"}, 13, std::nullopt, false},
      {{"/SHUTDOWN", "/LOCK", "/RESTART"}, 5, 3, false},
      {{"/SHUTDOWN", "/restart", "/poweroff"}, 5, 1, false},
      {{"/SHUTDOWN", "/poweroff", "/switchoff"}, 5, 2, false},
      {{"/shutdown", "-restart"}, 5, 0, false},
      {{"/shutdown"}, 5, std::nullopt, false},
      {{"/remoteexecute", "/hidden"}, 7, std::nullopt, true},
      {{"/SCREENRECORD", "/DEVICEMANAGER"}, 12, std::nullopt, false},
      {{"NAME:Office"}, 0, std::nullopt, false},
      {{}, 0, std::nullopt, false},
      {{"/unknown", "ftp-"}, 3, std::nullopt, false},
      // Values never become switches, whatever they hold.
      {{"NAME:/FTP", "PASSWORD:-chat", "FILENAME:\\lock", "ID:hidden"}, 0, std::nullopt, false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.parameters));
    const ConsoleCommandLine line = ParseConsoleCommandLine(c.parameters);
    // When no mode was parsed, it is compared as 0.
    EXPECT_EQ(line.mode ? ToActionCode(*line.mode) : 0, c.actionCode);
    EXPECT_EQ(line.shutdownKind, c.shutdownKind);
    EXPECT_EQ(line.hidden, c.hidden);
  }
}

TEST(CommandLineTest, ValuesKeepCaseAndSeparators) {
  // Keywords ignore case and may carry a switch prefix. A value is everything after the keyword's
  // colon, so "C:\Tools" keeps its own colon, and slashes, backslashes and dashes inside a value
  // stay as typed.
  const ConsoleCommandLine line = ParseConsoleCommandLine(
      {"name:Office PC", "/Password:Se/cr\\et-Word", "\\FileName:C:\\Tools\\Run Me.exe",
       "Id:{ab-CD}", "password-file:/home/me/pw"});
  EXPECT_EQ(line.name, "Office PC");
  EXPECT_EQ(line.password, "Se/cr\\et-Word");
  EXPECT_EQ(line.fileName, "C:\\Tools\\Run Me.exe");
  EXPECT_EQ(line.id, "{ab-CD}");
  EXPECT_EQ(line.passwordFile, "/home/me/pw");
  EXPECT_TRUE(line.NamesEntry());

  // A keyword inside a value stays part of it; a later value replaces an earlier one.
  const ConsoleCommandLine twice =
      ParseConsoleCommandLine({"NAME:first", "NAME:NAME:second", "ID:", "/ftp"});
  EXPECT_EQ(twice.name, "NAME:second");
  EXPECT_EQ(twice.id, "");
  EXPECT_EQ(twice.mode, Mode::kFileTransfer);

  // With only switches and no name, the line names no address-book entry.
  EXPECT_FALSE(ParseConsoleCommandLine({"/ftp", "/lock"}).NamesEntry());
}

TEST(CommandLineTest, SwitchOfEveryAction) {
  // Codes 1 to 13 each map to a mode whose switch, given with a "/" prefix, parses back to that
  // same mode.
  for (int code = 1; code <= 13; ++code) {
    const std::optional<Mode> mode = ModeFromActionCode(code);
    ASSERT_TRUE(mode.has_value()) << code;
    EXPECT_EQ(ToActionCode(*mode), code);
    const std::string_view keyword = SwitchOfMode(*mode);
    ASSERT_FALSE(keyword.empty()) << code;
    EXPECT_EQ(ParseConsoleCommandLine({"/" + std::string(keyword)}).mode, mode);
  }
  // The thumbnail request has no switch; the "no action" values of stored codes name no mode.
  EXPECT_TRUE(SwitchOfMode(Mode::kThumbnail).empty());
  // Code 101 is the thumbnail mode. It can be stored as a code but has no switch, as the line
  // before checks.
  EXPECT_EQ(ModeFromActionCode(101), Mode::kThumbnail);
  for (const int none : {-1, 0, 14, 100})
    EXPECT_FALSE(ModeFromActionCode(none).has_value()) << none;
}

TEST(CommandLineTest, HandOverCarriesTheOriginalParameters) {
  // The parameters include commas, quotes, an empty string, a space and a tab, and each must come
  // back unchanged and in order.
  const Parameters parameters = {"NAME:Office, \"East\" wing", "/ftp", "", "PASSWORD:a b\tc",
                                 "FILENAME:C:\\x y\\z.exe"};
  const std::string message = EncodeHandOver("/usr/bin/quorvane", parameters);
  EXPECT_EQ(DecodeHandOver(message), parameters);
  EXPECT_TRUE(DecodeHandOver(EncodeHandOver("/usr/bin/quorvane", {})).empty());
  // An empty list and an empty message both decode to no parameters.
  EXPECT_TRUE(DecodeHandOver("").empty());

  // Only a relative password file changes: the running console has another working folder.
  EXPECT_EQ(
      HandOverParameters({"/Password-File:pw.txt", "PASSWORD-FILE:/abs/pw", "NAME:pw.txt", "/ftp"},
                         "/home/me/work"),
      (Parameters{"/Password-File:/home/me/work/pw.txt", "PASSWORD-FILE:/abs/pw", "NAME:pw.txt",
                  "/ftp"}));
}

TEST(CommandLineTest, ProgramOptionsAreTakenOut) {
  std::string error;
  // "--data-dir /d" takes the next parameter as its value, while "--program-dir=/p" carries its
  // value after "=". What remains keeps its order, and "NAME:--help" stays because it is a value.
  const std::optional<ProgramOptions> options = SplitProgramOptions(
      {"--data-dir", "/d", "/ftp", "--program-dir=/p", "-ftp", "NAME:--help"}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->dataFolder, "/d");
  EXPECT_EQ(options->programFolder, "/p");
  EXPECT_FALSE(options->help);
  EXPECT_EQ(options->parameters, (Parameters{"/ftp", "-ftp", "NAME:--help"}));

  // An option with no value after it fails, and the error text names that option.
  EXPECT_FALSE(SplitProgramOptions({"/ftp", "--data-dir"}, &error));
  EXPECT_NE(error.find("--data-dir"), std::string::npos);
  // The error pointer may be left out.
  EXPECT_TRUE(SplitProgramOptions({"--help"})->help);
}

TEST(CommandLineTest, PasswordFile) {
  testing::TempFolder folder;
  const auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(folder.Path() / name, std::ios::binary) << content;
    return folder.Path() / name;
  };
  const struct {
    std::string content;
    std::string password;
  } cases[] = {
      {"Secret Pass\r\nsecond line\n", "Secret Pass"},
      {"\xEF\xBB\xBFmit Umlaut \xC3\xA4\n", "mit Umlaut \xC3\xA4"},
      {"no line break", "no line break"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ReadPasswordFile(write("pw", c.content), &error), c.password) << error;
  }

  std::string error;
  // A missing file fails with a message. A folder, and a file one byte over kMaxPasswordFileSize,
  // also fail.
  EXPECT_FALSE(ReadPasswordFile(folder.Path() / "missing", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ReadPasswordFile(folder.Path()));
  EXPECT_FALSE(ReadPasswordFile(write("big", std::string(kMaxPasswordFileSize + 1, 'x'))));
}

}  // namespace
}  // namespace qrv
