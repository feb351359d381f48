// Qt key codes to key identifiers, and the hot keys of the screen window.
#include "gui/screen/qt_key_map.h"

#include <QKeyEvent>
#include <array>

#include "core/screen/render.h"

namespace qrv::gui {
namespace {

// An entry of the lookup tables below. Both tables are scanned in order and the first match wins,
// so several Qt codes can share one key identifier, as Tab and Backtab do.
struct KeyPair {
  int qtKey;
  KeyId key;
};

// Named keys, and the punctuation Qt reports by the character it types.
constexpr std::array kQtKeys = {
    KeyPair{Qt::Key_Backspace, KeyId::kBackspace},
    KeyPair{Qt::Key_Tab, KeyId::kTab},
    KeyPair{Qt::Key_Backtab, KeyId::kTab},
    KeyPair{Qt::Key_Return, KeyId::kEnter},
    KeyPair{Qt::Key_Enter, KeyId::kEnter},
    KeyPair{Qt::Key_Shift, KeyId::kShift},
    KeyPair{Qt::Key_Control, KeyId::kControl},
    KeyPair{Qt::Key_Alt, KeyId::kAlt},
    KeyPair{Qt::Key_AltGr, KeyId::kAlt},
    KeyPair{Qt::Key_Meta, KeyId::kMeta},
    KeyPair{Qt::Key_Super_L, KeyId::kMeta},
    KeyPair{Qt::Key_Super_R, KeyId::kMeta},
    KeyPair{Qt::Key_Menu, KeyId::kMenu},
    KeyPair{Qt::Key_Pause, KeyId::kPause},
    KeyPair{Qt::Key_CapsLock, KeyId::kCapsLock},
    KeyPair{Qt::Key_Escape, KeyId::kEscape},
    KeyPair{Qt::Key_Space, KeyId::kSpace},
    KeyPair{Qt::Key_PageUp, KeyId::kPageUp},
    KeyPair{Qt::Key_PageDown, KeyId::kPageDown},
    KeyPair{Qt::Key_End, KeyId::kEnd},
    KeyPair{Qt::Key_Home, KeyId::kHome},
    KeyPair{Qt::Key_Left, KeyId::kLeft},
    KeyPair{Qt::Key_Up, KeyId::kUp},
    KeyPair{Qt::Key_Right, KeyId::kRight},
    KeyPair{Qt::Key_Down, KeyId::kDown},
    KeyPair{Qt::Key_Print, KeyId::kPrint},
    KeyPair{Qt::Key_SysReq, KeyId::kPrint},
    KeyPair{Qt::Key_Insert, KeyId::kInsert},
    KeyPair{Qt::Key_Delete, KeyId::kDelete},
    KeyPair{Qt::Key_NumLock, KeyId::kNumLock},
    KeyPair{Qt::Key_ScrollLock, KeyId::kScrollLock},
    KeyPair{Qt::Key_Semicolon, KeyId::kSemicolon},
    KeyPair{Qt::Key_Colon, KeyId::kSemicolon},
    KeyPair{Qt::Key_Equal, KeyId::kEqual},
    KeyPair{Qt::Key_Plus, KeyId::kEqual},
    KeyPair{Qt::Key_Comma, KeyId::kComma},
    KeyPair{Qt::Key_Less, KeyId::kComma},
    KeyPair{Qt::Key_Minus, KeyId::kMinus},
    KeyPair{Qt::Key_Underscore, KeyId::kMinus},
    KeyPair{Qt::Key_Period, KeyId::kPeriod},
    KeyPair{Qt::Key_Greater, KeyId::kPeriod},
    KeyPair{Qt::Key_Slash, KeyId::kSlash},
    KeyPair{Qt::Key_Question, KeyId::kSlash},
    KeyPair{Qt::Key_QuoteLeft, KeyId::kBacktick},
    KeyPair{Qt::Key_AsciiTilde, KeyId::kBacktick},
    KeyPair{Qt::Key_BracketLeft, KeyId::kBracketLeft},
    KeyPair{Qt::Key_BraceLeft, KeyId::kBracketLeft},
    KeyPair{Qt::Key_Backslash, KeyId::kBackslash},
    KeyPair{Qt::Key_Bar, KeyId::kBackslash},
    KeyPair{Qt::Key_BracketRight, KeyId::kBracketRight},
    KeyPair{Qt::Key_BraceRight, KeyId::kBracketRight},
    KeyPair{Qt::Key_Apostrophe, KeyId::kQuote},
    KeyPair{Qt::Key_QuoteDbl, KeyId::kQuote},
    KeyPair{Qt::Key_Exclam, KeyId::k1},
    KeyPair{Qt::Key_At, KeyId::k2},
    KeyPair{Qt::Key_NumberSign, KeyId::k3},
    KeyPair{Qt::Key_Dollar, KeyId::k4},
    KeyPair{Qt::Key_Percent, KeyId::k5},
    KeyPair{Qt::Key_AsciiCircum, KeyId::k6},
    KeyPair{Qt::Key_Ampersand, KeyId::k7},
    KeyPair{Qt::Key_Asterisk, KeyId::k8},
    KeyPair{Qt::Key_ParenLeft, KeyId::k9},
    KeyPair{Qt::Key_ParenRight, KeyId::k0},
};

// Keys that are the keypad's when Qt marks them with the keypad modifier.
constexpr std::array kKeypadKeys = {
    KeyPair{Qt::Key_Asterisk, KeyId::kNumpadMultiply},
    KeyPair{Qt::Key_Plus, KeyId::kNumpadAdd},
    KeyPair{Qt::Key_Minus, KeyId::kNumpadSubtract},
    KeyPair{Qt::Key_Period, KeyId::kNumpadDecimal},
    KeyPair{Qt::Key_Comma, KeyId::kNumpadDecimal},
    KeyPair{Qt::Key_Slash, KeyId::kNumpadDivide},
    KeyPair{Qt::Key_Enter, KeyId::kNumpadEnter},
};

// X11 key symbol of the right Windows key (Super_R), as native key events carry it.
constexpr quint32 kXkSuperR = 0xFFEC;

}  // namespace

KeyId KeyIdFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
  // The keypad table is tried first, so that Key_Plus with the keypad modifier becomes kNumpadAdd
  // instead of kEqual. Keypad-marked keys that are in neither keypad list, such as Home, fall
  // through to the ordinary mapping.
  if ((modifiers & Qt::KeypadModifier) != 0) {
    // Digits map by offset, which needs kNumpad0 to kNumpad9 to be consecutive: Key_5 gives
    // kNumpad0 + 5.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
      return static_cast<KeyId>(static_cast<int>(KeyId::kNumpad0) + (qtKey - Qt::Key_0));
    for (const KeyPair& pair : kKeypadKeys) {
      if (pair.qtKey == qtKey) return pair.key;
    }
  }
  // Qt's codes for A to Z and 0 to 9 are the ASCII codes of the uppercase letters and digits. They
  // are cast straight to KeyId, so the identifiers for these keys must hold the same values.
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
    return static_cast<KeyId>(qtKey);
  // The function keys map by offset from kF1: Key_F3 gives kF1 + 2.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    return static_cast<KeyId>(static_cast<int>(KeyId::kF1) + (qtKey - Qt::Key_F1));
  for (const KeyPair& pair : kQtKeys) {
    if (pair.qtKey == qtKey) return pair.key;
  }
  return KeyId::kUnknown;
}

std::vector<std::uint32_t> VirtualKeysOf(const QKeyEvent& event) {
  // AltGr is checked before the scan-code lookup, so it never resolves through its physical key.
  if (event.key() == Qt::Key_AltGr) return {kVkControl, kVkRMenu};
  // The physical key found by the native scan code wins over Qt's key code. Only when the scan
  // code maps to nothing does the key identifier from KeyIdFromQt decide.
  if (const auto placed = VirtualKeyAtKeycode(event.nativeScanCode())) return {*placed};
  if (const auto named = qrv::VirtualKeyOf(KeyIdFromQt(event.key(), event.modifiers())))
    return {*named};
  return {};
}

// Buttons default to none, so callers that pass only modifiers get just the Shift, Alt and Ctrl
// bits; Meta and the keypad modifier set no bit. Example: Ctrl+Shift with the left button held
// gives kShiftShift | kShiftCtrl | kShiftLeft.
unsigned ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  unsigned shift = 0;
  if ((modifiers & Qt::ShiftModifier) != 0) shift |= kShiftShift;
  if ((modifiers & Qt::AltModifier) != 0) shift |= kShiftAlt;
  if ((modifiers & Qt::ControlModifier) != 0) shift |= kShiftCtrl;
  if ((buttons & Qt::LeftButton) != 0) shift |= kShiftLeft;
  if ((buttons & Qt::RightButton) != 0) shift |= kShiftRight;
  if ((buttons & Qt::MiddleButton) != 0) shift |= kShiftMiddle;
  return shift;
}

HookCode HookCodeOf(const QKeyEvent& event, bool press) {
  const int key = event.key();
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // The Windows keys give a code on both press and release. Every other combination below gives
  // one only on press.
  if (key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R) {
    // Qt may report the right Windows key as Key_Meta, so the native key symbol decides between
    // the right and left codes.
    const bool right = key == Qt::Key_Super_R || event.nativeVirtualKey() == kXkSuperR;
    if (right) return press ? kHookRightWinDown : kHookRightWinUp;
    return press ? kHookLeftWinDown : kHookLeftWinUp;
  }
  if (!press) return kHookNone;
  // Backtab is what Qt reports for Shift+Tab, so Alt+Shift+Tab also gives kHookAltTab.
  if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (modifiers & Qt::AltModifier) != 0)
    return kHookAltTab;
  if (key == Qt::Key_Escape) {
    // Ctrl is tested before Alt, so Ctrl+Alt+Esc gives kHookCtrlEsc.
    if ((modifiers & Qt::ControlModifier) != 0) return kHookCtrlEsc;
    if ((modifiers & Qt::AltModifier) != 0) return kHookAltEsc;
  }
  return kHookNone;
}

// Only the Shift, Alt and Ctrl bits are compared, so held mouse buttons do not matter, but an
// extra modifier does. Example: with shift == kShiftCtrl, pressing Ctrl+Shift masks to kShiftCtrl
// | kShiftShift and does not match. A virtualKey of 0 never matches.
bool HotKey::Matches(std::uint32_t key, unsigned shiftState) const noexcept {
  constexpr unsigned kModifiers = kShiftShift | kShiftAlt | kShiftCtrl;
  return virtualKey != 0 && key == virtualKey && (shiftState & kModifiers) == shift;
}

HotKey ParseHotKey(const QString& text) {
  HotKey hotKey;
  // PortableText reads the English modifier names whatever the locale, which is the form the
  // option texts are in.
  const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
  if (sequence.isEmpty()) return hotKey;
  // Only the first chord counts: "Ctrl+A, B" gives Ctrl+A.
  const QKeyCombination combination = sequence[0];
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  const std::optional<std::uint32_t> key =
      qrv::VirtualKeyOf(KeyIdFromQt(combination.key(), modifiers));
  if (!key) return hotKey;
  hotKey.virtualKey = *key;
  // The keypad modifier still helped choose the key above, but it is not part of the hot key's
  // shift state.
  hotKey.shift = ShiftStateOf(modifiers & ~Qt::KeypadModifier);
  hotKey.sequence = QKeySequence(combination);
  return hotKey;
}

}  // namespace qrv::gui
