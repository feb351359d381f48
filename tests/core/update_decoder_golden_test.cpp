// The update decoder against golden pictures: small update blocks in tests/data/screen, built
// from the record layout by tests/data/screen/make_golden.py, each decoded into a fresh 8 x 6
// surface and compared pixel for pixel with the picture that script's own model of the records
// expects. The end-to-end screen tests compare the console with a server whose shadow picture
// is made by the same decoder; these catch a fault that both halves would share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/screen/render.h"
#include "core/screen/update_decoder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;

fs::path DataFolder() {
  const char* data = std::getenv("QUORVANE_TEST_DATA");
  return fs::path(data != nullptr ? data : "tests/data") / "screen";
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A PAM picture (P7, RGB_ALPHA, 8 bits a sample) as the surface holds pixels: 0xAARRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

std::optional<Picture> ReadPam(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  const std::string end = "ENDHDR\n";
  const std::size_t body = text.find(end);
  if (text.rfind("P7\n", 0) != 0 || body == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(3, body - 3));
  Picture picture;
  std::string name, value;
  while (fields >> name >> value) {
    if (name == "WIDTH") picture.width = std::stoi(value);
    if (name == "HEIGHT") picture.height = std::stoi(value);
    if (name == "DEPTH" && value != "4") return std::nullopt;
    if (name == "TUPLTYPE" && value != "RGB_ALPHA") return std::nullopt;
  }
  const std::size_t start = body + end.size();
  const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
  if (bytes.size() - start != 4 * count) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &bytes[start + 4 * i];
    picture.pixels.push_back(std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 |
                             std::uint32_t{p[1]} << 8 | p[2]);
  }
  return picture;
}

// Empty when the bitmap holds exactly the expected picture; else the first difference.
std::string Difference(const Bitmap& bitmap, const Picture& expected) {
  if (bitmap.Width() != expected.width || bitmap.Height() != expected.height) {
    return "the picture is " + std::to_string(bitmap.Width()) + " x " +
           std::to_string(bitmap.Height()) + ", expected " + std::to_string(expected.width) +
           " x " + std::to_string(expected.height);
  }
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const std::uint32_t want = expected.pixels[static_cast<std::size_t>(y) * expected.width + x];
      if (bitmap.Pixel(x, y) != want) {
        std::ostringstream text;
        text << std::hex << "pixel " << std::dec << x << "," << y << " is 0x" << std::hex
             << bitmap.Pixel(x, y) << ", expected 0x" << want;
        return text.str();
      }
    }
  }
  return {};
}

TEST(UpdateDecoderGoldenTest, EachBlockLeavesItsPicture) {
  struct Case {
    const char* name;
    const char* what;
  };
  const Case cases[] = {
      {"picture-24", "24-bit pictures: padded rows, a XOR, one cut by the surface's edges"},
      {"picture-16", "16-bit pictures: 5-6-5 with colour masks, 5-5-5 without"},
      {"picture-8", "8-bit pictures with a short colour table, bottom up and top down"},
      {"windows", "a cached window created, painted, moved, hidden and shown"},
      {"resize", "a clear, a reset, an unknown record and a picture of a smaller screen"},
      {"cursor", "a cursor shape leaves the picture alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.what);
    const std::vector<std::uint8_t> block =
        ReadBytes(DataFolder() / (std::string(c.name) + ".blk"));
    const std::optional<Picture> expected = ReadPam(DataFolder() / (std::string(c.name) + ".pam"));
    ASSERT_TRUE(expected);
    TRender render(8, 6, PixelFormat::k24Bit);
    UpdateDecoder decoder(render, 8, 6, 6);
    decoder.ApplyBlock(block, UpdateContext{});
    EXPECT_EQ(Difference(render.FbmpMem, *expected), "");
  }
}

TEST(UpdateDecoderGoldenTest, ACursorRecordLeavesItsShapeAndBox) {
  TRender render(8, 6, PixelFormat::k24Bit);
  UpdateDecoder decoder(render, 8, 6, 6);
  // Remote cursor mode 0 outside full control: the console draws the server's cursor.
  decoder.ApplyBlock(ReadBytes(DataFolder() / "cursor.blk"), UpdateContext{});
  const std::optional<Picture> shape = ReadPam(DataFolder() / "cursor-shape.pam");
  ASSERT_TRUE(shape);
  ASSERT_TRUE(render.FCursorBMP);
  EXPECT_EQ(Difference(*render.FCursorBMP, *shape), "");
  EXPECT_EQ(render.FCursorRect, (Rect{3, 2, 7, 6}));
}

}  // namespace
}  // namespace qrv
