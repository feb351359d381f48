// "screenshot", "type" and "click" of quorvane-cli against quorvane-server processes: the
// picture saved, input reaching the server's desktop and showing in the next screenshot, and
// the exit statuses of sessions that fail.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/screen/bitmap_file.h"
#include "core/screen/picture_file.h"
#include "server/screen/synthetic_desktop.h"
#include "support/cli_run.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using CliRun = test::CliRun;
using server::SyntheticDesktop;

// The screen size passed to the server as "--screen 320x240". Every size check and pixel loop
// below relies on these values.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Pixel values compared for exact equality with Bitmap::Pixel of the saved pictures.
constexpr std::uint32_t kFocusedTitle = 0xFF0050A0u;
constexpr std::uint32_t kTextColour = 0xFF101010u;
constexpr std::uint32_t kClickMark = 0xFFFF2020u;

class CliScreenTest : public ::testing::Test {
 protected:
  // The data folder goes first and the password file last, so every screen command logs on with
  // "pw", matching ServerArguments.
  CliRun Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--data-dir", (temp_.Path() / "data").string()});
    arguments.insert(arguments.end(), {"--password-file", PasswordFile()});
    return test::RunProgram(QUORVANE_CLI_PATH, arguments);
  }
  // Writes the same file on each call; it returns only its path.
  std::string PasswordFile() const { return temp_.Write("pw", "pw\n").string(); }
  std::string Png(const std::string& name) const { return (temp_.Path() / name).string(); }
  static std::string Address(const test::ServerProcess& server) {
    return server.Host() + ":" + std::to_string(server.Port());
  }
  // The password and the screen size always come first, and the extra server arguments follow.
  static std::vector<std::string> ServerArguments(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--password", "pw", "--screen",
                                          std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  // Whether every glyph pixel of the text is drawn in the picture's text window.
  static bool ShowsText(const Bitmap& picture, const std::string& text) {
    // Draws the text alone on a black bitmap at the desktop's text origin, using the same
    // DrawText, to learn which pixels its glyphs cover.
    const SyntheticDesktop scene(kWidth, kHeight);
    Bitmap expected(kWidth, kHeight, kBlack);
    SyntheticDesktop::DrawText(expected, scene.TextOrigin().x, scene.TextOrigin().y, text,
                               kTextColour);
    int glyphPixels = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (expected.Pixel(x, y) == kTextColour) {
          ++glyphPixels;
          // Only the glyph pixels are checked, so anything else on the remote desktop does not
          // matter. One missing pixel is enough to fail.
          if (picture.Pixel(x, y) != kTextColour) return false;
        }
    // Text that draws no pixel in the text colour, such as an empty string, never counts as shown.
    return glyphPixels > 0;
  }

  testing::TempFolder temp_;
};

TEST_F(CliScreenTest, ScreenshotSavesTheRemotePictureAndCountsFramesAndBytes) {
  // Two server versions, each with its own server and file, must give the same saved picture and
  // the same two lines.
  for (const char* version : {"4120", "4000"}) {
    SCOPED_TRACE(version);
    test::ServerProcess server(ServerArguments({"--version", version}));
    const std::string file = Png(std::string("shot-") + version + ".png");
    const CliRun run =
        Cli({"screenshot", Address(server), "--out", file, "--frames", "2", "--depth", "24"});
    ASSERT_EQ(run.exitCode, 0) << run.All();
    EXPECT_TRUE(run.Has("saved " + file + " (320x240)")) << run.All();
    ASSERT_EQ(run.lines.size(), 2u);
    // rfind with position 0 is a starts-with test: the byte count varies, so only the prefix and
    // the frame count are fixed.
    EXPECT_EQ(run.lines[1].rfind("frames: 2, bytes received: ", 0), 0u) << run.All();
    const Bitmap picture = ReadPngFile(file);
    ASSERT_EQ(picture.Width(), kWidth);
    ASSERT_EQ(picture.Height(), kHeight);
    EXPECT_EQ(picture.Pixel(30, 25), kFocusedTitle);
  }
}

TEST_F(CliScreenTest, TypedTextAndAClickShowInTheNextScreenshot) {
  test::ServerProcess server(ServerArguments());
  const std::string before = Png("before.png");
  ASSERT_EQ(Cli({"screenshot", Address(server), "--out", before}).exitCode, 0);
  // The text is absent before typing, so its later presence comes from "type".
  EXPECT_FALSE(ShowsText(ReadPngFile(before), "Hello, World!"));

  const CliRun typed = Cli({"type", Address(server), "Hello, World!"});
  ASSERT_EQ(typed.exitCode, 0) << typed.All();
  // 13 is the length of "Hello, World!", counting the comma, the space and the "!".
  EXPECT_TRUE(typed.Has("typed 13 characters")) << typed.All();
  // The point (300, 200) lies inside the 320x240 screen. The mark drawn there is checked in the
  // next screenshot.
  const CliRun clicked = Cli({"click", Address(server), "300", "200"});
  ASSERT_EQ(clicked.exitCode, 0) << clicked.All();

  const std::string after = Png("after.png");
  const CliRun shot =
      Cli({"--json", "screenshot", Address(server), "--out", after, "--depth", "24"});
  ASSERT_EQ(shot.exitCode, 0) << shot.All();
  const Bitmap picture = ReadPngFile(after);
  EXPECT_TRUE(ShowsText(picture, "Hello, World!"));
  EXPECT_EQ(picture.Pixel(300, 200), kClickMark);
  EXPECT_NE(picture.Pixel(30, 25), kFocusedTitle);  // the click took the focus away
}

TEST_F(CliScreenTest, ThumbnailsAreCopiesOfTheDesktopTheScreenShows) {
  test::ServerProcess server(ServerArguments());
  ASSERT_EQ(Cli({"type", Address(server), "Thumb"}).exitCode, 0);
  // Each thumbnail is saved as a BMP, read back as raw bytes and decoded with LoadBitmapFile.
  const auto thumbnail = [&](int size) {
    const std::string file = Png("thumb-" + std::to_string(size) + ".bmp");
    const CliRun run =
        Cli({"thumbnail", Address(server), "--size", std::to_string(size), "--out", file});
    EXPECT_EQ(run.exitCode, 0) << run.All();
    const std::string bytes = testing::ReadFileBytes(file);
    return LoadBitmapFile(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  // A size equal to the screen width gives a copy at full size, so the same glyph check as for
  // screenshots applies.
  const Bitmap full = thumbnail(kWidth);
  ASSERT_EQ(full.Width(), kWidth);
  ASSERT_EQ(full.Height(), kHeight);
  EXPECT_TRUE(ShowsText(full, "Thumb")) << "typed in a screen session, seen in the thumbnail";
  // Half the width gives 160x120, so the height follows the desktop's 4:3 proportions rather than
  // the requested size alone.
  const Bitmap half = thumbnail(kWidth / 2);
  EXPECT_EQ(half.Width(), kWidth / 2);
  EXPECT_EQ(half.Height(), kHeight / 2) << "the desktop's proportions";
}

TEST_F(CliScreenTest, FailingSessionsAndBadArgumentsEndWithTheirStatuses) {
  // A server that answers the screen request with "busy" makes the screenshot fail with 1.
  test::ServerProcess busy(ServerArguments({"--screen-answer", "busy"}));
  const CliRun refused = Cli({"screenshot", Address(busy), "--out", Png("busy.png")});
  EXPECT_EQ(refused.exitCode, 1) << refused.All();

  test::ServerProcess server(ServerArguments());
  // Depth 7, "--frames" together with "--seconds", text with bytes outside ASCII and a negative
  // coordinate are usage errors (2). An x of 320 is one past the last column 0..319 and fails only
  // against the remote screen (1).
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{"screenshot", Address(server), "--out", Png("x.png"), "--depth", "7"}, 2},
      {{"screenshot", Address(server), "--out", Png("x.png"), "--frames", "2", "--seconds", "1"},
       2},
      {{"type", Address(server), "na\xC3\xAFve"}, 2},
      {{"click", Address(server), "12", "-1"}, 2},
      {{"click", Address(server), "320", "10"}, 1},  // beyond the remote screen
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.arguments);
    // The message names the command and the last argument so a failing case can be told apart.
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << " " << c.arguments.back();
  }
}

}  // namespace
}  // namespace qrv
