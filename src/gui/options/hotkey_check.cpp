// Hot keys compared and stored as shortcut texts.
#include "gui/options/hotkey_check.h"

namespace qrv::gui {

// The portable form does not depend on the platform, so a stored key reads back as the same
// shortcut through QKeySequence::fromString.
QString HotkeyText(const QKeySequence& key) {
  return key.toString(QKeySequence::PortableText);
}

// Pairs are checked with i before j, so for keys A, B, A the result is (0, 2). Texts compare
// ignoring case.
std::optional<std::pair<int, int>> FindDuplicateHotkey(
    const std::array<QKeySequence, kHotkeyCount>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const QString first = HotkeyText(keys[i]);
    if (first.isEmpty()) continue;
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      if (first.compare(HotkeyText(keys[j]), Qt::CaseInsensitive) == 0)
        return std::pair<int, int>(static_cast<int>(i), static_cast<int>(j));
    }
  }
  return std::nullopt;
}

}  // namespace qrv::gui
