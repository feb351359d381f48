// Qt's keys, modifiers and buttons in the terms of the screen surface: key identifiers (which
// core maps to virtual keys), the surface's shift state, and the hot keys of the options.
#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/screen/virtual_keys.h"

class QKeyEvent;

namespace qrv::gui {

// The key a Qt key code stands for. Shifted punctuation (Qt reports Shift+1 as "!") is the
// key that types it on a US layout; with the keypad modifier, digits and operators are the
// keypad's keys.
KeyId KeyIdFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// The virtual keys a key event stands for, pressed in this order and released in the
// reverse one: where the key's place decides its meaning (letters, digits, punctuation), the
// key at the same place on a Windows keyboard, so that the server's layout makes the
// character; AltGr as Ctrl and the right Alt key, as Windows sends it; else the key Qt
// names. Empty for keys the server has no code for.
std::vector<std::uint32_t> VirtualKeysOf(const QKeyEvent& event);
// The surface's shift state (kShift*) of modifiers and held buttons.
unsigned ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = {});

// Codes of the system key combinations the focused screen window keeps from the local desktop
// and hands to its surface instead (the keyboard hook's codes).
enum HookCode : int {
  kHookNone = 0,
  kHookAltTab = 1,
  kHookLeftWinDown = 2,
  kHookLeftWinUp = 3,
  kHookRightWinDown = 4,
  kHookRightWinUp = 5,
  kHookCtrlEsc = 6,
  kHookAltEsc = 7,
};
// The hook code of a key event, or kHookNone for keys that take the ordinary way.
HookCode HookCodeOf(const QKeyEvent& event, bool press);

// A hot key as a virtual key and the Shift/Ctrl/Alt part of a shift state.
struct HotKey {
  std::uint32_t virtualKey = 0;  // 0: no hot key
  unsigned shift = 0;
  QKeySequence sequence;  // for menus and the caption
  // Whether a key press with this shift state is the hot key.
  bool Matches(std::uint32_t key, unsigned shiftState) const noexcept;
  QString Text() const { return sequence.toString(QKeySequence::NativeText); }
};
// Parses an option's shortcut text ("Ctrl+Alt+F12", "Alt+Pause"); an empty or unreadable text
// gives no hot key.
HotKey ParseHotKey(const QString& text);

}  // namespace qrv::gui
