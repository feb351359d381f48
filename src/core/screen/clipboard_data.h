// Clipboard contents as the clipboard command (13) carries them: a kind word and a data
// block. "text": UTF-16LE code units without mark or terminator; "bitmap": a Windows bitmap
// file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/screen/bitmap.h"

namespace qrv {

inline constexpr std::string_view kClipboardText = "text";
inline constexpr std::string_view kClipboardBitmap = "bitmap";

enum class ClipboardKind { kText, kBitmap, kOther };
// The kind a word names (exactly "text" or "bitmap"); anything else is kOther.
ClipboardKind ClipboardKindOf(std::string_view word) noexcept;

struct ClipboardContent {
  ClipboardKind kind = ClipboardKind::kOther;
  std::string text;  // UTF-8, for kText
  Bitmap bitmap;     // for kBitmap
};

// The data block of a text. Line ends go out as CR LF (the servers' clipboards): a line feed
// without a carriage return before it gets one.
std::vector<std::uint8_t> EncodeClipboardText(std::string_view utf8);

// Reads a data block of the given kind. nullopt when there is nothing to put on a clipboard:
// an empty block, another kind, or a bitmap file that does not pass the checked reader (the
// picture limits of a clipboard apply). An odd last byte of a text is ignored, and its CR LF
// line ends become this platform's LF.
std::optional<ClipboardContent> DecodeClipboard(std::string_view kind,
                                                std::span<const std::uint8_t> data);

}  // namespace qrv
