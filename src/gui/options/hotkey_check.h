// The hot keys of the remote screen window: their options and the rule that no two commands
// share a key.
#pragma once

#include <QKeySequence>
#include <QString>
#include <array>
#include <optional>
#include <utility>

#include "core/addressbook/option_table.h"

namespace qrv::gui {

// Options 47 to 50 and the window menu's, in the order the options dialog lists them.
inline constexpr std::size_t kHotkeyCount = 5;
inline constexpr std::array<Option, kHotkeyCount> kHotkeyOptions = {
    kOptHotkeyCAD, kOptHotkeyChangeMode, kOptHotkeyShowOptions, kOptHotkeyPause,
    kOptHotkeyWindowMenu};

// The form the options store keeps a hot key in: the portable shortcut text ("Ctrl+Alt+F12").
QString HotkeyText(const QKeySequence& key);

// The first pair of positions whose keys are the same shortcut; nullopt when all differ. A
// key that is not set (empty) belongs to no command and clashes with nothing.
std::optional<std::pair<int, int>> FindDuplicateHotkey(
    const std::array<QKeySequence, kHotkeyCount>& keys);

}  // namespace qrv::gui
