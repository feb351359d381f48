// The ANSI text and ANSI string list encodings of blocks.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/wire/text_encoding.h"

namespace qrv {
namespace {

std::string_view AsChars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

void WriteAnsiText(ByteBuffer& buffer, std::string_view utf8,
                   const platform::AnsiCodePage& codePage) {
  buffer.WriteString(codePage.FromUtf8(utf8));
}

std::string ReadAnsiText(std::span<const std::uint8_t> bytes,
                         const platform::AnsiCodePage& codePage) {
  return codePage.ToUtf8(AsChars(bytes));
}

void WriteAnsiStringList(ByteBuffer& buffer, const std::vector<std::string>& items,
                         const platform::AnsiCodePage& codePage) {
  for (const std::string& item : items) {
    buffer.WriteString(codePage.FromUtf8(item));
    buffer.WriteString("\r\n");
  }
}

std::vector<std::string> ReadAnsiStringList(std::span<const std::uint8_t> bytes,
                                            const platform::AnsiCodePage& codePage) {
  // Convert the whole list first and split the UTF-8 afterwards: a multi-byte code page's
  // trail bytes are then never mistaken for a line end, and LF is one byte in UTF-8.
  const std::string text = codePage.ToUtf8(AsChars(bytes));
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t itemEnd = end;
    if (end == std::string::npos) {
      end = itemEnd = text.size();  // a last item without a line end
    } else if (itemEnd > start && text[itemEnd - 1] == '\r') {
      --itemEnd;
    }
    items.emplace_back(text, start, itemEnd - start);
    start = end + 1;
  }
  return items;
}

}  // namespace qrv
