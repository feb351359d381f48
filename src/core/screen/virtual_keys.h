// Keys travel to the server as Windows virtual-key codes. The console's windows name keys by
// KeyId (the GUI translates its toolkit's key codes into these), and core maps them to
// virtual keys. Text typed from the command line becomes key presses for a US layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/screen/render_event.h"

namespace qrv {

// Virtual-key codes the console itself names.
enum VirtualKey : std::uint32_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,  // page up
  kVkNext = 0x22,   // page down
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkSnapshot = 0x2C,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkLWin = 0x5B,
  kVkApps = 0x5D,
  kVkNumpad0 = 0x60,
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,
  kVkF4 = 0x73,
  kVkF10 = 0x79,
  kVkF12 = 0x7B,
  kVkNumLock = 0x90,
  kVkScroll = 0x91,
  kVkOem1 = 0xBA,       // ;:
  kVkOemPlus = 0xBB,    // =+
  kVkOemComma = 0xBC,   // ,<
  kVkOemMinus = 0xBD,   // -_
  kVkOemPeriod = 0xBE,  // .>
  kVkOem2 = 0xBF,       // /?
  kVkOem3 = 0xC0,       // `~
  kVkOem4 = 0xDB,       // [{
  kVkOem5 = 0xDC,       // \|
  kVkOem6 = 0xDD,       // ]}
  kVkOem7 = 0xDE,       // '"
  kVkRMenu = 0xA5,      // the right Alt key (AltGr goes out as it, with Ctrl before it)
  kVkOem102 = 0xE2,     // the key between left Shift and Z on 105-key keyboards
};

// The console's own key identifiers: letters and digits by their character, the rest named.
enum class KeyId : std::uint16_t {
  kUnknown = 0,
  kA = 'A',
  kB,
  kC,
  kD,
  kE,
  kF,
  kG,
  kH,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kQ,
  kR,
  kS,
  kT,
  kU,
  kV,
  kW,
  kX,
  kY,
  kZ,
  k0 = '0',
  k1,
  k2,
  k3,
  k4,
  k5,
  k6,
  k7,
  k8,
  k9,
  kF1 = 0x100,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kF13,
  kF14,
  kF15,
  kF16,
  kF17,
  kF18,
  kF19,
  kF20,
  kF21,
  kF22,
  kF23,
  kF24,
  kBackspace = 0x200,
  kTab,
  kEnter,
  kShift,
  kControl,
  kAlt,
  kMeta,
  kMenu,
  kPause,
  kCapsLock,
  kEscape,
  kSpace,
  kPageUp,
  kPageDown,
  kEnd,
  kHome,
  kLeft,
  kUp,
  kRight,
  kDown,
  kPrint,
  kInsert,
  kDelete,
  kNumLock,
  kScrollLock,
  kNumpad0 = 0x300,
  kNumpad1,
  kNumpad2,
  kNumpad3,
  kNumpad4,
  kNumpad5,
  kNumpad6,
  kNumpad7,
  kNumpad8,
  kNumpad9,
  kNumpadMultiply,
  kNumpadAdd,
  kNumpadSubtract,
  kNumpadDecimal,
  kNumpadDivide,
  kNumpadEnter,
  kSemicolon = 0x400,
  kEqual,
  kComma,
  kMinus,
  kPeriod,
  kSlash,
  kBacktick,
  kBracketLeft,
  kBackslash,
  kBracketRight,
  kQuote,
};

// The virtual key for a key identifier; nothing for kUnknown or a value no key has.
std::optional<std::uint32_t> VirtualKeyOf(KeyId key) noexcept;

// Page up, page down, end, home, the arrows, insert and delete (33 to 40, 45, 46), and the
// right Alt key, travel as extended keys: flag 1 when pressed, 3 when released, instead of 0
// and 2.
bool IsExtendedKey(std::uint32_t virtualKey) noexcept;
std::int32_t KeyDownFlags(std::uint32_t virtualKey) noexcept;
std::int32_t KeyUpFlags(std::uint32_t virtualKey) noexcept;

// The virtual key a Windows keyboard sends for the key at the same place as the one with this
// keycode on a PC keyboard under Linux (the evdev code plus 8, as X11 and Wayland report it):
// the letters, the digits above them, the punctuation keys and the key beside left Shift.
// The server's own layout then makes the character, whatever the local layout is. Nothing
// for other keys (their meaning does not depend on the layout) and unknown codes.
std::optional<std::uint32_t> VirtualKeyAtKeycode(std::uint32_t keycode) noexcept;

// One character as a key on a US keyboard: its virtual key and whether Shift is held.
struct KeyStroke {
  std::uint32_t virtualKey = 0;
  bool shift = false;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The key strokes that type the text (printable ASCII, tab and line ends: CR LF or LF is
// one Enter). Nothing when the text holds a character no US key types; `badAt` then gets
// its byte offset.
std::optional<std::vector<KeyStroke>> KeyStrokesForText(std::string_view text,
                                                        std::size_t* badAt = nullptr);

// The key events that type the strokes: each key pressed and released, inside a press and
// release of Shift where the stroke needs it.
std::vector<TQRVEvent> KeyEventsForStrokes(const std::vector<KeyStroke>& strokes);

// The character a key stroke types on a US layout, or 0 for none (the inverse, for the
// server peer's text window).
char CharacterOfKey(std::uint32_t virtualKey, bool shift) noexcept;

}  // namespace qrv
