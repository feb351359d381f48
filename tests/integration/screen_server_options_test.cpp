// The server peer's screen options on its command line.
#include <gtest/gtest.h>

#include "server/server_options.h"

namespace qrv {
namespace {

TEST(ScreenServerOptionsTest, TheDesktopSizeAnswersAndFaultsAreRead) {
  const auto parsed =
      server::ParseServerOptions({"--screen", "1920x1080", "--screen-answer", "unauthorised",
                                  "--screen-stall", "--screen-overlay"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.message;
  EXPECT_EQ(parsed.options->screenWidth, 1920);
  EXPECT_EQ(parsed.options->screenHeight, 1080);
  EXPECT_EQ(parsed.options->screenAnswer, 2);
  EXPECT_TRUE(parsed.options->screenStall);
  EXPECT_TRUE(parsed.options->screenOverlay);
  EXPECT_EQ(server::ParseServerOptions({"--screen-answer", "busy"}).options->screenAnswer, 1);

  // With no arguments the screen is 1024x768 and the answer is 0.
  const auto plain = server::ParseServerOptions({});
  EXPECT_EQ(plain.options->screenWidth, 1024);
  EXPECT_EQ(plain.options->screenHeight, 768);
  EXPECT_EQ(plain.options->screenAnswer, 0);

  // The size must be WIDTHxHEIGHT with exactly two numeric parts; "10x10" and "100000x100" show
  // bounds on both sides. Every refusal gives exit code 2.
  for (const char* bad : {"1920", "x1080", "10x10", "100000x100", "640x480x2", "axb"})
    EXPECT_EQ(server::ParseServerOptions({"--screen", bad}).exitCode, 2) << bad;
  EXPECT_EQ(server::ParseServerOptions({"--screen-answer", "maybe"}).exitCode, 2);
}

TEST(ScreenServerOptionsTest, TheScreenCutFaultCountsFrames) {
  const struct {
    const char* text;
    bool accepted;
    std::optional<std::uint64_t> frames;
  } cases[] = {
      {"screen:cut:0", true, 0},     {"screen:cut:25", true, 25},   {"screen:cut", false, {}},
      {"screen:cut:", false, {}},    {"screen:cut:-1", false, {}},  {"screen:cut:3x", false, {}},
      {"screen:stall:3", false, {}}, {"screen:cut:3:4", false, {}},
  };
  // Each case gets a fresh plan, so a refused text leaves CutScreenAfter empty. Only
  // "screen:cut:N" with a non-negative decimal N and nothing after it is accepted, and 0 is a
  // valid count.
  for (const auto& c : cases) {
    server::FaultPlan plan;
    EXPECT_EQ(plan.Add(c.text), c.accepted) << c.text;
    EXPECT_EQ(plan.CutScreenAfter(), c.frames) << c.text;
  }
  // A default ServerOptions has no cut; --fault feeds the same plan, so "screen:cut:7" yields 7.
  EXPECT_FALSE(server::ServerOptions().faults.CutScreenAfter().has_value());
  const auto parsed = server::ParseServerOptions({"--fault", "screen:cut:7"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.message;
  EXPECT_EQ(parsed.options->faults.CutScreenAfter(), 7u);
}

}  // namespace
}  // namespace qrv
