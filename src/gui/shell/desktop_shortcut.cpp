// Desktop entry files for shortcuts to a mode on one entry.
#include "gui/shell/desktop_shortcut.h"

#include <QStandardPaths>
#include <QString>
#include <fstream>
#include <random>
#include <system_error>

#include "core/startup/command_line.h"

namespace qrv::gui {
namespace {

// Characters that make the desktop entry rules require quoting.
constexpr std::string_view kReserved = " \t\n\r\"'\\><~|&;$*?#()`";

// File names longer than this (in bytes, before ".desktop") are cut; 255 is the common limit.
constexpr std::size_t kMaxNameBytes = 200;

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Escapes of a desktop entry "string" value (Name, Exec): backslash and line breaks.
std::string EscapeValue(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string_view ModeSwitch(Mode mode) {
  // The command line's own table, so that a shortcut always opens the mode it names.
  return SwitchOfMode(mode);
}

std::string QuoteExecArgument(std::string_view argument) {
  std::string body;
  for (const char c : argument) {
    if (c == '%') {
      body += "%%";
    } else {
      body += c;
    }
  }
  const bool quote =
      argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (!quote) return body;
  std::string out = "\"";
  for (const char c : body) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string ExecLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += QuoteExecArgument(argument);
  }
  return EscapeValue(line);
}

std::vector<std::string> ShortcutArguments(const std::string& programPath,
                                           std::string_view internalId, Mode mode) {
  return {programPath, "ID:" + std::string(Trim(internalId)), "/" + std::string(ModeSwitch(mode))};
}

std::string SafeShortcutName(std::string_view text) {
  std::string name;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
        c == '"' || c == '<' || c == '>' || c == '|')
      name += '_';
    else
      name += c;
  }
  const auto start = name.find_first_not_of(". ");
  name = start == std::string::npos ? std::string() : name.substr(start);
  if (name.size() > kMaxNameBytes) {
    std::size_t cut = kMaxNameBytes;
    // Never cut a UTF-8 sequence in two.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;
    name.resize(cut);
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
    name.pop_back();
  return name.empty() ? std::string("Quorvane") : name;
}

std::string DesktopEntryText(const std::vector<std::string>& arguments, std::string_view name) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=" + EscapeValue(name) + "\n";
  text += "Comment=Quorvane\n";
  text += "Exec=" + ExecLine(arguments) + "\n";
  text += "Icon=quorvane\n";
  text += "Terminal=false\n";
  return text;
}

std::optional<std::filesystem::path> CreateDesktopShortcut(const std::filesystem::path& folder,
                                                           const ShortcutRequest& request,
                                                           std::string* error) {
  const auto fail = [error](std::string reason) -> std::optional<std::filesystem::path> {
    if (error != nullptr) *error = std::move(reason);
    return std::nullopt;
  };
  if (ModeSwitch(request.mode).empty()) return fail("no command-line switch for this mode");
  const std::string name = request.caption + " - " + request.menuCaption;
  const std::filesystem::path target =
      folder / std::filesystem::u8path(SafeShortcutName(name) + ".desktop");
  const std::string text = DesktopEntryText(
      ShortcutArguments(request.programPath, request.internalId, request.mode), name);

  // Written beside the target and renamed over it, so that a link standing at the target's
  // name is replaced rather than written through.
  std::random_device random;
  const std::filesystem::path temporary =
      folder / (".quorvane-shortcut-" + std::to_string(random()) + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return fail("cannot write " + temporary.string());
    }
  }
  std::error_code code;
  // Desktops start only entries that their owner may execute.
  std::filesystem::permissions(temporary,
                               std::filesystem::perms::owner_all |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read,
                               code);
  std::filesystem::rename(temporary, target, code);
  if (code) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fail("cannot write " + target.string() + ": " + code.message());
  }
  return target;
}

std::filesystem::path DesktopFolder() {
  return std::filesystem::path(
      QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString());
}

}  // namespace qrv::gui
