// Clipboard contents of the clipboard command.
#include "core/screen/clipboard_data.h"

#include "core/base/error.h"
#include "core/screen/bitmap_file.h"
#include "core/wire/text_encoding.h"

namespace qrv {

ClipboardKind ClipboardKindOf(std::string_view word) noexcept {
  if (word == kClipboardText) return ClipboardKind::kText;
  if (word == kClipboardBitmap) return ClipboardKind::kBitmap;
  return ClipboardKind::kOther;
}

std::vector<std::uint8_t> EncodeClipboardText(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Only a line feed not already preceded by a carriage return gains one, so "a\nb" becomes
    // "a\r\nb", "a\r\nb" stays as it is, and a lone '\r' passes through.
    if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) text += '\r';
    text += utf8[i];
  }
  const std::string bytes = Utf16LeBytes(text);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<ClipboardContent> DecodeClipboard(std::string_view kind,
                                                std::span<const std::uint8_t> data) {
  // An empty block is refused before its kind is looked at, so an empty text never comes back.
  if (data.empty()) return std::nullopt;
  ClipboardContent content;
  content.kind = ClipboardKindOf(kind);
  switch (content.kind) {
    case ClipboardKind::kText: {
      const std::string text = ReadUtf16Text(data);
      content.text.reserve(text.size());
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a carriage return directly followed by a line feed is dropped; a lone or trailing
        // '\r' is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        content.text += text[i];
      }
      return content;
    }
    case ClipboardKind::kBitmap:
      try {
        content.bitmap = LoadBitmapFile(data);
      } catch (const Error&) {
        return std::nullopt;
      }
      return content;
    case ClipboardKind::kOther:
      break;
  }
  return std::nullopt;
}

}  // namespace qrv
