// Deterministic remote-screen pictures.
#include "screen_frames.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace qrv::bench {
namespace {

std::uint8_t Clamp(double value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

// Rows of glyph-like dark marks on the background already there.
void TextLines(Bitmap& bitmap, const Rect& area, std::mt19937& random) {
  // Each text line takes 18 rows; a line is drawn only if its 14 rows fit above area.bottom, and
  // glyph ink covers rows line+2 to line+11.
  for (int line = area.top; line + 14 <= area.bottom; line += 18) {
    int x = area.left;
    while (x < area.right - 8) {
      const int word = 3 + static_cast<int>(random() % 9);
      // Each character cell is 7 pixels wide (6 drawn plus a 1-pixel gap), and a word has 3 to 11
      // cells.
      for (int c = 0; c < word && x + 7 < area.right; ++c, x += 7) {
        const std::uint32_t glyph = random();
        // The 60 glyph cells share the 32 random bits by wrapping the index, so cell gy=7, gx=4
        // (46) repeats bit 14, the bit of cell gy=2, gx=2.
        for (int gy = 2; gy < 12; ++gy)
          for (int gx = 0; gx < 6; ++gx)
            if ((glyph >> ((gy * 6 + gx) % 32)) & 1) bitmap.SetPixel(x + gx, line + gy, kBlack);
      }
      // Leaves one empty cell between words.
      x += 7;
    }
  }
}

void Photo(Bitmap& bitmap, const Rect& area, std::mt19937& random) {
  std::normal_distribution<double> noise(0.0, 6.0);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      // The pattern uses absolute bitmap coordinates, so it stays fixed to the screen whatever the
      // area.
      const double u = x * 0.011, v = y * 0.017;
      // Before the per-channel terms and noise, base lies between 10 and 210.
      const double base = 110 + 60 * std::sin(u) * std::cos(v) + 40 * std::sin(u * 0.37 + v * 1.3);
      bitmap.SetPixel(x, y,
                      OpaqueRgb(Clamp(base + 30 * std::sin(v * 0.5) + noise(random)),
                                Clamp(base * 0.9 + noise(random)),
                                Clamp(base * 0.7 + 20 * std::cos(u * 0.8) + noise(random))));
    }
  }
}

void Window(Bitmap& bitmap, const Rect& area, std::mt19937& random) {
  bitmap.FillRect(area, OpaqueRgb(0xF0, 0xF0, 0xF0));
  for (int y = area.top; y < area.top + 24; ++y)  // title bar gradient
    for (int x = area.left; x < area.right; ++x)
      bitmap.SetPixel(x, y,
                      OpaqueRgb(static_cast<std::uint8_t>(40 + (x - area.left) * 160 /
                                                                   (area.right - area.left)),
                                0x60, 0xC0));
  TextLines(bitmap, {area.left + 12, area.top + 34, area.right - 12, area.bottom - 8}, random);
}

}  // namespace

Bitmap DesktopLikeScreen(int width, int height) {
  // Each screen has its own fixed seed, so every call gives the same picture.
  std::mt19937 random(11);
  Bitmap bitmap(width, height, OpaqueRgb(0x1E, 0x50, 0x8C));
  bitmap.FillRect({0, height - 40, width, height}, OpaqueRgb(0x20, 0x20, 0x28));  // task bar
  for (int i = 0; i < 12; ++i) {                                                  // desktop icons
    const Rect icon{24, 24 + i * 80, 72, 72 + i * 80};
    bitmap.FillRect(icon, OpaqueRgb(static_cast<std::uint8_t>(i * 20), 0xC0, 0x40));
  }
  // The second window is drawn later and covers the parts of the first that overlap it.
  Window(bitmap, {width / 8, height / 10, width * 5 / 8, height * 7 / 10}, random);
  Window(bitmap, {width / 2, height / 4, width * 15 / 16, height * 17 / 20}, random);
  return bitmap;
}

Bitmap OfficeWithPhotoScreen(int width, int height) {
  std::mt19937 random(12);
  Bitmap bitmap(width, height, OpaqueRgb(0xE0, 0xE0, 0xE0));
  Window(bitmap, {0, 0, width, height - 40}, random);
  bitmap.FillRect({0, height - 40, width, height}, OpaqueRgb(0x20, 0x20, 0x28));
  // At 1920x1080 the photo spans x 960..1728 and y 180..828.
  Photo(bitmap, {width / 2, height / 6, width / 2 + width * 2 / 5, height / 6 + height * 3 / 5},
        random);
  return bitmap;
}

Bitmap PhotoLikeScreen(int width, int height) {
  std::mt19937 random(13);
  Bitmap bitmap(width, height);
  // The photo overwrites every pixel, so the bitmap's starting colour never shows.
  Photo(bitmap, {0, 0, width, height}, random);
  return bitmap;
}

}  // namespace qrv::bench
