// The modes a user starts on an address-book entry (full control, file transfer, chat, ...),
// as the main window's commands, the mode panel, the command line, desktop shortcuts and the
// screen window's modes menu name them. Option values and command lines keep the numeric
// action codes; Mode converts at those boundaries and nowhere else.
#pragma once

#include <array>
#include <optional>

namespace qrv {

// The values are the action codes.
enum class Mode : int {
  kFullControl = 1,
  kViewOnly = 2,
  kFileTransfer = 3,
  kVideoOverlay = 4,
  kShutdown = 5,
  kTaskManager = 6,
  kRemoteExecute = 7,
  kTelnet = 8,
  kInventory = 9,
  kRemoteDesktop = 10,
  kChat = 11,
  kRecorderArchive = 12,
  kSendMessage = 13,
  // A thumbnail of the entry's screen for the list, asked for after a logon; no window.
  kThumbnail = 101,
};

// The modes a user picks from menus, the panel and shortcuts, in the order of their codes.
inline constexpr std::array<Mode, 13> kUserModes = {
    Mode::kFullControl, Mode::kViewOnly,      Mode::kFileTransfer,  Mode::kVideoOverlay,
    Mode::kShutdown,    Mode::kTaskManager,   Mode::kRemoteExecute, Mode::kTelnet,
    Mode::kInventory,   Mode::kRemoteDesktop, Mode::kChat,          Mode::kRecorderArchive,
    Mode::kSendMessage,
};

constexpr int ToActionCode(Mode mode) noexcept {
  return static_cast<int>(mode);
}

// The mode of an action code; nullopt for a code that names none (0, which stored values
// use for "no mode", among them).
constexpr std::optional<Mode> ModeFromActionCode(int code) noexcept {
  if (code == ToActionCode(Mode::kThumbnail)) return Mode::kThumbnail;
  for (const Mode mode : kUserModes)
    if (ToActionCode(mode) == code) return mode;
  return std::nullopt;
}

}  // namespace qrv
