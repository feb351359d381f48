// Desktop shortcuts to a mode on one address-book entry: a desktop entry file (".desktop")
// whose Exec line starts the console with the command-line keywords ("ID:{…}" "/FTP").
// Captions and IDs come from address books a user may have imported, so every argument is
// quoted by the desktop entry rules and the file name can never leave the desktop folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addressbook/mode.h"

namespace qrv::gui {

// The command-line switch of a mode ("FTP" for file transfer); empty for a mode without one.
std::string_view ModeSwitch(Mode mode);

// One argument of an Exec line: kept as it is when it holds nothing the rules reserve,
// otherwise enclosed in double quotes with '"', '`', '$' and '\' escaped; '%' doubled so
// that it is no field code.
std::string QuoteExecArgument(std::string_view argument);

// The Exec value of the arguments, with the escapes of a desktop entry string value applied
// on top of the quoting (a backslash becomes two, line breaks become "\n").
std::string ExecLine(const std::vector<std::string>& arguments);

// The arguments of a shortcut: the program, "ID:" + the trimmed internal ID, "/" + switch.
std::vector<std::string> ShortcutArguments(const std::string& programPath,
                                           std::string_view internalId, Mode mode);

// A file name made of the text: path separators, control characters and other characters
// that file managers mistreat become "_", leading dots and blanks are dropped, and the name
// is cut to a length every file system takes; "Quorvane" when nothing is left. Without the
// ".desktop" extension.
std::string SafeShortcutName(std::string_view text);

// The whole file: the entry's caption + " - " + the menu item's caption as its name.
std::string DesktopEntryText(const std::vector<std::string>& arguments, std::string_view name);

struct ShortcutRequest {
  std::string programPath;
  std::string internalId;
  std::string caption;      // the entry's caption
  std::string menuCaption;  // the menu item's caption, without accelerator marks
  Mode mode = Mode::kFullControl;
};

// Writes the shortcut into the folder (replacing one of the same name; a link of that name
// is replaced, not followed). The path written, or nullopt with the reason in error.
std::optional<std::filesystem::path> CreateDesktopShortcut(const std::filesystem::path& folder,
                                                           const ShortcutRequest& request,
                                                           std::string* error = nullptr);

// The user's desktop folder ($XDG_DESKTOP_DIR as the user-dirs file sets it, else
// $HOME/Desktop).
std::filesystem::path DesktopFolder();

}  // namespace qrv::gui
