// Key identifiers to virtual keys, and text to key strokes on a US layout.
#include "core/screen/virtual_keys.h"

#include <array>
#include <cstring>
#include <iterator>

namespace qrv {
namespace {

// Pairs a named KeyId with its virtual key. VirtualKeyOf searches these pairs only after its range
// checks for letters, digits, F keys and numpad digits.
struct NamedKey {
  KeyId key;
  std::uint32_t virtualKey;
};

// The lookup is a linear scan in this order. Both Enter keys map to kVkReturn, and kMeta maps to
// the left Windows key.
constexpr std::array kNamedKeys = {
    NamedKey{KeyId::kBackspace, kVkBack},
    NamedKey{KeyId::kTab, kVkTab},
    NamedKey{KeyId::kEnter, kVkReturn},
    NamedKey{KeyId::kShift, kVkShift},
    NamedKey{KeyId::kControl, kVkControl},
    NamedKey{KeyId::kAlt, kVkMenu},
    NamedKey{KeyId::kMeta, kVkLWin},
    NamedKey{KeyId::kMenu, kVkApps},
    NamedKey{KeyId::kPause, kVkPause},
    NamedKey{KeyId::kCapsLock, kVkCapital},
    NamedKey{KeyId::kEscape, kVkEscape},
    NamedKey{KeyId::kSpace, kVkSpace},
    NamedKey{KeyId::kPageUp, kVkPrior},
    NamedKey{KeyId::kPageDown, kVkNext},
    NamedKey{KeyId::kEnd, kVkEnd},
    NamedKey{KeyId::kHome, kVkHome},
    NamedKey{KeyId::kLeft, kVkLeft},
    NamedKey{KeyId::kUp, kVkUp},
    NamedKey{KeyId::kRight, kVkRight},
    NamedKey{KeyId::kDown, kVkDown},
    NamedKey{KeyId::kPrint, kVkSnapshot},
    NamedKey{KeyId::kInsert, kVkInsert},
    NamedKey{KeyId::kDelete, kVkDelete},
    NamedKey{KeyId::kNumLock, kVkNumLock},
    NamedKey{KeyId::kScrollLock, kVkScroll},
    NamedKey{KeyId::kNumpadMultiply, kVkMultiply},
    NamedKey{KeyId::kNumpadAdd, kVkAdd},
    NamedKey{KeyId::kNumpadSubtract, kVkSubtract},
    NamedKey{KeyId::kNumpadDecimal, kVkDecimal},
    NamedKey{KeyId::kNumpadDivide, kVkDivide},
    NamedKey{KeyId::kNumpadEnter, kVkReturn},
    NamedKey{KeyId::kSemicolon, kVkOem1},
    NamedKey{KeyId::kEqual, kVkOemPlus},
    NamedKey{KeyId::kComma, kVkOemComma},
    NamedKey{KeyId::kMinus, kVkOemMinus},
    NamedKey{KeyId::kPeriod, kVkOemPeriod},
    NamedKey{KeyId::kSlash, kVkOem2},
    NamedKey{KeyId::kBacktick, kVkOem3},
    NamedKey{KeyId::kBracketLeft, kVkOem4},
    NamedKey{KeyId::kBackslash, kVkOem5},
    NamedKey{KeyId::kBracketRight, kVkOem6},
    NamedKey{KeyId::kQuote, kVkOem7},
};

// The punctuation keys of a US layout: unshifted and shifted character.
struct PunctuationKey {
  char plain;
  char shifted;
  std::uint32_t virtualKey;
};

// These are the same OEM keys as in kNamedKeys. StrokeOf scans the table from character to key,
// and CharacterOfKey scans it from key to character.
constexpr std::array kPunctuation = {
    PunctuationKey{';', ':', kVkOem1},      PunctuationKey{'=', '+', kVkOemPlus},
    PunctuationKey{',', '<', kVkOemComma},  PunctuationKey{'-', '_', kVkOemMinus},
    PunctuationKey{'.', '>', kVkOemPeriod}, PunctuationKey{'/', '?', kVkOem2},
    PunctuationKey{'`', '~', kVkOem3},      PunctuationKey{'[', '{', kVkOem4},
    PunctuationKey{'\\', '|', kVkOem5},     PunctuationKey{']', '}', kVkOem6},
    PunctuationKey{'\'', '"', kVkOem7},
};

// Shift with the digit keys 0 to 9.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// A lower-case letter becomes the upper-case letter's code without Shift, so 'q' gives 0x51 with
// shift false and 'Q' gives 0x51 with shift true.
std::optional<KeyStroke> StrokeOf(char c) {
  if (c >= 'a' && c <= 'z') return KeyStroke{static_cast<std::uint32_t>(c - 'a' + 'A'), false};
  if (c >= 'A' && c <= 'Z') return KeyStroke{static_cast<std::uint32_t>(c), true};
  if (c >= '0' && c <= '9') return KeyStroke{static_cast<std::uint32_t>(c), false};
  if (c == ' ') return KeyStroke{kVkSpace, false};
  if (c == '\t') return KeyStroke{kVkTab, false};
  if (c == '\n') return KeyStroke{kVkReturn, false};
  // strchr also matches the string's terminating NUL, which is why c != '\0' is checked. The match
  // position gives the digit: '@' at index 2 types '2' with Shift.
  if (const char* at = std::strchr(kShiftedDigits, c); at != nullptr && c != '\0')
    return KeyStroke{static_cast<std::uint32_t>('0' + (at - kShiftedDigits)), true};
  for (const PunctuationKey& key : kPunctuation) {
    if (c == key.plain) return KeyStroke{key.virtualKey, false};
    if (c == key.shifted) return KeyStroke{key.virtualKey, true};
  }
  // Any other byte has no stroke. This covers control characters other than tab and line feed, and
  // bytes of 0x80 and above.
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> VirtualKeyOf(KeyId key) noexcept {
  const auto value = static_cast<std::uint16_t>(key);
  // Letter and digit KeyIds equal their ASCII codes, which are also their virtual keys.
  if ((value >= 'A' && value <= 'Z') || (value >= '0' && value <= '9')) return value;
  // The F keys are contiguous in both numberings. kF5 (0x104) gives 0x70+4 = 0x74, and kF24 gives
  // 0x87.
  if (key >= KeyId::kF1 && key <= KeyId::kF24) {
    return kVkF1 + (value - static_cast<std::uint16_t>(KeyId::kF1));
  }
  if (key >= KeyId::kNumpad0 && key <= KeyId::kNumpad9) {
    // Numpad digits follow the same rule from 0x60: kNumpad7 gives 0x67.
    return kVkNumpad0 + (value - static_cast<std::uint16_t>(KeyId::kNumpad0));
  }
  for (const NamedKey& named : kNamedKeys)
    if (named.key == key) return named.virtualKey;
  return std::nullopt;
}

bool IsExtendedKey(std::uint32_t virtualKey) noexcept {
  // The range kVkPrior..kVkDown covers 0x21 to 0x28: page up, page down, end, home and the four
  // arrows.
  return (virtualKey >= kVkPrior && virtualKey <= kVkDown) || virtualKey == kVkInsert ||
         virtualKey == kVkDelete || virtualKey == kVkRMenu;
}

std::optional<std::uint32_t> VirtualKeyAtKeycode(std::uint32_t keycode) noexcept {
  // Index: the evdev code (keycode - 8) from 2 (the "1" key) to 53 (the "/" key); 0 where
  // the key is not one whose meaning follows the layout.
  static constexpr std::uint8_t kRows[] = {
      '1',         '2',        '3', '4', '5', '6', '7', '8', '9',         '0',
      kVkOemMinus, kVkOemPlus,  // 2-13
      0,           0,           // 14-15
      'Q',         'W',        'E', 'R', 'T', 'Y', 'U', 'I', 'O',         'P',
      kVkOem4,     kVkOem6,  // 16-27
      0,           0,        // 28-29
      'A',         'S',        'D', 'F', 'G', 'H', 'J', 'K', 'L',         kVkOem1,
      kVkOem7,     kVkOem3,                                                              // 30-41
      0,                                                                                 // 42
      kVkOem5,     'Z',        'X', 'C', 'V', 'B', 'N', 'M', kVkOemComma, kVkOemPeriod,  // 43-52
      kVkOem2,                                                                           // 53
  };
  constexpr std::uint32_t kFirst = 2;
  constexpr std::uint32_t kKey102nd = 86;
  // Keycodes below 8 have no evdev code, and subtracting 8 from them would wrap the unsigned
  // value.
  if (keycode < 8) return std::nullopt;
  const std::uint32_t code = keycode - 8;
  // The 102nd key (evdev 86) lies far beyond the table, so it is checked on its own.
  if (code == kKey102nd) return kVkOem102;
  // The table index is code - 2. For example, keycode 24 gives code 16, index 14, 'Q'. The table
  // holds codes 2 to 53, 52 entries in all.
  if (code < kFirst || code - kFirst >= std::size(kRows)) return std::nullopt;
  const std::uint8_t key = kRows[code - kFirst];
  // A zero entry marks a key left out of the layout mapping, so it yields nothing rather than
  // virtual key 0.
  if (key == 0) return std::nullopt;
  return key;
}

std::int32_t KeyDownFlags(std::uint32_t virtualKey) noexcept {
  return IsExtendedKey(virtualKey) ? 1 : 0;
}

std::int32_t KeyUpFlags(std::uint32_t virtualKey) noexcept {
  // The release flag is always the press flag plus 2: 0 and 2 for ordinary keys, 1 and 3 for
  // extended keys.
  return IsExtendedKey(virtualKey) ? 3 : 2;
}

// Empty text yields an empty list, not nothing. On failure, the strokes built so far are dropped,
// and badAt gets the offset in the original text.
std::optional<std::vector<KeyStroke>> KeyStrokesForText(std::string_view text, std::size_t* badAt) {
  std::vector<KeyStroke> strokes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      // "a\r\nb" gives A, Return, B: the CR is skipped and the LF types the Enter. A lone CR is
      // treated as LF.
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one Enter
      c = '\n';
    }
    const std::optional<KeyStroke> stroke = StrokeOf(c);
    if (!stroke) {
      if (badAt != nullptr) *badAt = i;
      return std::nullopt;
    }
    strokes.push_back(*stroke);
  }
  return strokes;
}

// Each stroke becomes two or four events. For example, "A" gives Shift press, A down, A up, Shift
// release. Shift is released after every shifted character, not held across a run of them.
std::vector<TQRVEvent> KeyEventsForStrokes(const std::vector<KeyStroke>& strokes) {
  std::vector<TQRVEvent> events;
  for (const KeyStroke& stroke : strokes) {
    if (stroke.shift) events.push_back(KeyEvent(kVkShift, kKeyPress));
    events.push_back(KeyEvent(stroke.virtualKey, KeyDownFlags(stroke.virtualKey)));
    events.push_back(KeyEvent(stroke.virtualKey, KeyUpFlags(stroke.virtualKey)));
    if (stroke.shift) events.push_back(KeyEvent(kVkShift, kKeyRelease));
  }
  return events;
}

char CharacterOfKey(std::uint32_t virtualKey, bool shift) noexcept {
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    return static_cast<char>(shift ? virtualKey : virtualKey - 'A' + 'a');
  }
  if (virtualKey >= '0' && virtualKey <= '9') {
    // With Shift, digits map through kShiftedDigits, so '2' gives '@'.
    return shift ? kShiftedDigits[virtualKey - '0'] : static_cast<char>(virtualKey);
  }
  // Space gives ' ' with or without Shift. Tab and Return give 0 here, even though StrokeOf types
  // them.
  if (virtualKey == kVkSpace) return ' ';
  for (const PunctuationKey& key : kPunctuation)
    if (key.virtualKey == virtualKey) return shift ? key.shifted : key.plain;
  return 0;
}

}  // namespace qrv
