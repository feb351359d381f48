// Key identifiers to virtual keys, and text to key strokes on a US layout.
#include <gtest/gtest.h>

#include "core/screen/virtual_keys.h"

namespace qrv {
namespace {

// Keycodes (evdev + 8) of the keys whose meaning follows the layout name the key at the same
// place on a Windows keyboard; other keys are left to their names.
TEST(VirtualKeysTest, KeysWhosePlaceDecidesGoByTheirPlace) {
  struct Case {
    std::uint32_t keycode;
    std::optional<std::uint32_t> virtualKey;
  };
  const Case cases[] = {
      {10, '1'},  {19, '0'},        {20, 0xBD},  // "ß" on a German keyboard
      {21, 0xBB}, {24, 'Q'},        {29, 'Y'},   // "Z" on a German keyboard
      {34, 0xDB}, {35, 0xDD},       {38, 'A'},  {47, 0xBA}, {48, 0xDE},  // "Ä"
      {49, 0xC0},                                                        // the dead circumflex
      {51, 0xDC}, {52, 'Z'},        {58, 'M'},  {59, 0xBC}, {61, 0xBF}, {94, 0xE2},  // "<" beside
                                                                                     // left Shift
      {0, {}},    {9, {}},          {22, {}},   {36, {}},   {50, {}},   {62, {}},   {67, {}},
      {108, {}},  {0xFFFFFFFF, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VirtualKeyAtKeycode(c.keycode), c.virtualKey) << c.keycode;
  EXPECT_TRUE(IsExtendedKey(kVkRMenu));
}

TEST(VirtualKeysTest, KeyIdentifiersMapToVirtualKeysWithTheExtendedRule) {
  struct Case {
    KeyId key;
    std::uint32_t virtualKey;
    bool extended;
  };
  const Case cases[] = {
      {KeyId::kA, 0x41, false},         {KeyId::kZ, 0x5A, false},
      {KeyId::k0, 0x30, false},         {KeyId::k9, 0x39, false},
      {KeyId::kF1, 0x70, false},        {KeyId::kF12, 0x7B, false},
      {KeyId::kF24, 0x87, false},       {KeyId::kBackspace, 0x08, false},
      {KeyId::kTab, 0x09, false},       {KeyId::kEnter, 0x0D, false},
      {KeyId::kShift, 0x10, false},     {KeyId::kControl, 0x11, false},
      {KeyId::kAlt, 0x12, false},       {KeyId::kEscape, 0x1B, false},
      {KeyId::kSpace, 0x20, false},     {KeyId::kPageUp, 0x21, true},
      {KeyId::kPageDown, 0x22, true},   {KeyId::kEnd, 0x23, true},
      {KeyId::kHome, 0x24, true},       {KeyId::kLeft, 0x25, true},
      {KeyId::kUp, 0x26, true},         {KeyId::kRight, 0x27, true},
      {KeyId::kDown, 0x28, true},       {KeyId::kPrint, 0x2C, false},
      {KeyId::kInsert, 0x2D, true},     {KeyId::kDelete, 0x2E, true},
      {KeyId::kMeta, 0x5B, false},      {KeyId::kMenu, 0x5D, false},
      {KeyId::kNumpad0, 0x60, false},   {KeyId::kNumpad9, 0x69, false},
      {KeyId::kNumpadAdd, 0x6B, false}, {KeyId::kNumpadDivide, 0x6F, false},
      {KeyId::kNumLock, 0x90, false},   {KeyId::kSemicolon, 0xBA, false},
      {KeyId::kSlash, 0xBF, false},     {KeyId::kQuote, 0xDE, false},
  };
  for (const Case& c : cases) {
    const auto vk = VirtualKeyOf(c.key);
    ASSERT_TRUE(vk.has_value()) << static_cast<int>(c.key);
    EXPECT_EQ(*vk, c.virtualKey) << static_cast<int>(c.key);
    EXPECT_EQ(IsExtendedKey(*vk), c.extended) << static_cast<int>(c.key);
    EXPECT_EQ(KeyDownFlags(*vk), c.extended ? 1 : 0);
    EXPECT_EQ(KeyUpFlags(*vk), c.extended ? 3 : 2);
  }
  EXPECT_FALSE(VirtualKeyOf(KeyId::kUnknown).has_value());
  EXPECT_FALSE(VirtualKeyOf(static_cast<KeyId>(0x1FF)).has_value());
}

TEST(VirtualKeysTest, TextBecomesKeyStrokesWithShiftForCapitalsAndShiftedSymbols) {
  const auto strokes = KeyStrokesForText("aZ1!,<\"\r\n\t");
  ASSERT_TRUE(strokes.has_value());
  const std::vector<KeyStroke> expected = {
      {'A', false},    {'Z', true},          {'1', false},
      {'1', true},     {kVkOemComma, false}, {kVkOemComma, true},
      {kVkOem7, true}, {kVkReturn, false},   {kVkTab, false},
  };
  EXPECT_EQ(*strokes, expected);
  for (const KeyStroke& stroke : expected) {
    if (stroke.virtualKey == kVkReturn || stroke.virtualKey == kVkTab) continue;
    EXPECT_NE(CharacterOfKey(stroke.virtualKey, stroke.shift), 0);
  }
  EXPECT_EQ(CharacterOfKey('A', true), 'A');
  EXPECT_EQ(CharacterOfKey('2', true), '@');
}

TEST(VirtualKeysTest, TextWithACharacterNoUsKeyTypesIsRefusedWhereItIs) {
  std::size_t badAt = 0;
  EXPECT_FALSE(KeyStrokesForText("ok \xC3\xA4", &badAt).has_value());
  EXPECT_EQ(badAt, 3u);
  EXPECT_FALSE(KeyStrokesForText(std::string("a\0b", 3)).has_value());
}

}  // namespace
}  // namespace qrv
