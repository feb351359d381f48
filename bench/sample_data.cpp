// Deterministic sample data for benchmarks.
#include "sample_data.h"

#include <algorithm>
#include <random>
#include <string>

namespace qrv::bench {

// Pixels go out row by row as four bytes each, blue, green, red, then zero, at 1024 pixels per
// row, and the picture's pattern repeats every 240 rows. The fixed seed makes every call with the
// same size return the same bytes.
std::vector<std::uint8_t> ScreenLikeBitmap(std::size_t bytes) {
  constexpr std::size_t kWidth = 1024;  // pixels per row
  std::mt19937 random(1);
  std::vector<std::uint8_t> out;
  out.reserve(bytes);
  for (std::size_t row = 0; out.size() < bytes; ++row) {
    // Bands 0 to 23 are the title bar. Bands 24 to 159 are text, but only where band % 16 < 11, so
    // 11 of every 16 rows carry glyphs. From band 170 on, columns 761 to 959 are the photo.
    const std::size_t band = row % 240;
    for (std::size_t x = 0; x < kWidth && out.size() < bytes; ++x) {
      std::uint8_t r = 0xF0, g = 0xF0, b = 0xF0;  // window background
      if (band < 24) {                            // title bar gradient
        // Red climbs across the row: at x = 512 it is 512 * 255 / 1024 = 127.
        r = static_cast<std::uint8_t>(x * 255 / kWidth);
        g = 0x40;
        b = 0xA0;
      } else if (band < 160 && x > 32 && x < 700 && (band % 16) < 11) {  // text lines
        // About one pixel in five becomes a dark grey of 0 to 63. The chosen pixel draws a second
        // random number for its shade.
        if (random() % 5 == 0) r = g = b = static_cast<std::uint8_t>(random() % 64);
      } else if (band >= 170 && x > 760 && x < 960) {  // photo
        r = static_cast<std::uint8_t>(random());
        g = static_cast<std::uint8_t>((r + random() % 32) & 0xFF);
        b = static_cast<std::uint8_t>((g / 2 + random() % 16) & 0xFF);
      } else if (x < 4 || x > kWidth - 4) {  // borders
        r = g = b = 0x80;
      }
      const std::uint8_t pixel[4] = {b, g, r, 0};
      // The last pixel is cut short so the size comes out exactly at bytes: asking for 10 gives
      // two whole pixels and the first two bytes of a third.
      out.insert(out.end(), pixel, pixel + std::min<std::size_t>(4, bytes - out.size()));
    }
  }
  return out;
}

// Output is built from 16 KiB chunks, with seed 2 fixing the sequence. Chunk k is text when k % 10
// is 0 to 4, skewed binary when it is 5 to 7, and random bytes when it is 8 or 9.
std::vector<std::uint8_t> MixedFileSet(std::size_t bytes) {
  std::mt19937 random(2);
  std::vector<std::uint8_t> out;
  out.reserve(bytes);
  const std::string words[] = {"int ",    "return ", "if (",  ") {\n", "  ",     "}\n",
                               "value",   "buffer",  "size",  " = ",   "0;\n",   "// ",
                               "session", "->",      "const", "std::", "name\n", ", "};
  // With p = 0.08 the values average about 11.5 and small bytes dominate. Anything above 255 is
  // clamped.
  std::geometric_distribution<int> opcode(0.08);
  while (out.size() < bytes) {
    const std::size_t left = bytes - out.size();
    const std::size_t chunk = std::min<std::size_t>(left, 16 * 1024);
    // Every chunk but the last is exactly 16 KiB, so this is the chunk's index. For 100 KiB,
    // chunks 0 to 4 are text and chunks 5 and 6 are binary, the last of them only 4 KiB long.
    switch (out.size() / (16 * 1024) % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {  // half text
        std::string text;
        // Words are added past the chunk size and the text is then cut, so the last word can be
        // split.
        while (text.size() < chunk)
          text += words[random() % std::size(words)];
        out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(chunk));
        break;
      }
      case 5:
      case 6:
      case 7:  // machine code: skewed byte values
        for (std::size_t i = 0; i < chunk; ++i) {
          out.push_back(static_cast<std::uint8_t>(std::min(opcode(random), 255)));
        }
        break;
      default:  // already compressed
        for (std::size_t i = 0; i < chunk; ++i)
          out.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  return out;
}

}  // namespace qrv::bench
