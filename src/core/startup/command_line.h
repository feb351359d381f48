// The console's command line: a mode on one address-book entry, as shortcuts and scripts
// write it ("ID:{…}" "/FTP", "-shutdown -lock NAME:Office"), and the hand-over of a second
// console's arguments to the one already running.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addressbook/mode.h"

namespace qrv {

// The mode switches and the mode each selects.
struct ModeSwitch {
  std::string_view keyword;
  Mode mode;
};
inline constexpr ModeSwitch kModeSwitches[] = {
    {"FULLCONTROL", Mode::kFullControl},
    {"VIEWONLY", Mode::kViewOnly},
    {"FTP", Mode::kFileTransfer},
    {"OVERLAY", Mode::kVideoOverlay},
    {"SHUTDOWN", Mode::kShutdown},
    {"TASKMANAGER", Mode::kTaskManager},
    {"REMOTEEXECUTE", Mode::kRemoteExecute},
    {"TELNET", Mode::kTelnet},
    {"DEVICEMANAGER", Mode::kInventory},
    {"RDP", Mode::kRemoteDesktop},
    {"CHAT", Mode::kChat},
    {"SCREENRECORD", Mode::kRecorderArchive},
    {"SEND_MESSAGE", Mode::kSendMessage},
};

// The switch of a mode ("FTP" for file transfer); empty for a mode without one.
std::string_view SwitchOfMode(Mode mode);

// What a command line asks for. Values keep the case and the characters the user typed.
struct ConsoleCommandLine {
  std::optional<Mode> mode;                 // the mode of the highest action code present
  std::optional<int> shutdownKind;          // "RESTART" 0, "POWEROFF" 1, "SWITCHOFF" 2, "LOCK" 3
  bool hidden = false;                      // "HIDDEN": a remote program runs hidden
  std::optional<std::string> name;          // "NAME:" the entry's caption
  std::optional<std::string> id;            // "ID:" the entry's internal ID
  std::optional<std::string> password;      // "PASSWORD:"
  std::optional<std::string> passwordFile;  // "PASSWORD-FILE:" a file holding the password
  std::optional<std::string> fileName;      // "FILENAME:" the program "REMOTEEXECUTE" runs

  // Whether the line names an entry to work on (a name or an ID).
  bool NamesEntry() const { return name.has_value() || id.has_value(); }
};

// Reads the parameters (without the program path). Keywords are found regardless of case.
// A switch may be written with any "-", "/" or "\" characters ("-ftp", "/FTP", "\Ftp"); a
// value keyword may be preceded by "/" or "\" and its value is the rest of the parameter
// exactly as typed. A parameter that carries a value keyword is not read as a switch, so a
// value can never turn into a mode. Later values of the same keyword replace earlier ones.
ConsoleCommandLine ParseConsoleCommandLine(const std::vector<std::string>& parameters);

// The parameters a second console hands to the running one: its own, with a relative
// "PASSWORD-FILE:" made absolute against its working folder (the running console has
// another one).
std::vector<std::string> HandOverParameters(const std::vector<std::string>& parameters,
                                            const std::string& workingFolder);

// The hand-over message: the program path and the parameters as comma text (items with
// blanks, commas or quotes in double quotes), UTF-8.
std::string EncodeHandOver(const std::string& programPath,
                           const std::vector<std::string>& parameters);
// The reverse: the parameters without the program path (an empty message has none).
std::vector<std::string> DecodeHandOver(std::string_view message);

// The console's own options, which are not part of the grammar above.
struct ProgramOptions {
  std::optional<std::string> dataFolder;     // --data-dir
  std::optional<std::string> programFolder;  // --program-dir
  bool help = false;                         // --help
  std::vector<std::string> parameters;       // everything else, in order
};

// Takes "--data-dir F", "--data-dir=F", "--program-dir F", "--program-dir=F" and "--help"
// out of the arguments (program path excluded); everything else is a command-line
// parameter. An option without its folder is an error (nullopt, the reason in error).
std::optional<ProgramOptions> SplitProgramOptions(const std::vector<std::string>& arguments,
                                                  std::string* error = nullptr);

}  // namespace qrv
