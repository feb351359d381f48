// "screenshot ENTRY --out FILE.png", "type ENTRY TEXT" and "click ENTRY X Y": one
// remote-screen session each, view only or in full control.
#include "cli/screen/screen_commands.h"

#include <charconv>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_registry.h"
#include "cli/screen/cli_screen.h"
#include "core/screen/picture_file.h"
#include "core/screen/virtual_keys.h"

namespace qrv::cli {
namespace {

// The password options' help text, appended to each screen command's Details because each command
// takes those two options.
constexpr std::string_view kPasswordDetails =
    "  --password PW             the logon password (default: the saved one); \"-\" reads\n"
    "                            one line from standard input\n"
    "  --password-file FILE      read the password from the first line of FILE\n";

// Accepts only a whole decimal number, so "12px", "" and "+5" give nullopt. "-3" parses and is
// left to the caller's range check. A value beyond long long gives nullopt through from_chars'
// error.
std::optional<long long> ParseNumber(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Returns fallback when the option is absent. A present value that is not a number, or lies
// outside [low, high], is a usage error naming the range, as in "--frames is a number from 1 to
// 100000".
long long NumberOption(const CommandArguments& arguments, std::string_view option, long long low,
                       long long high, long long fallback) {
  const std::optional<std::string> text = arguments.Value(option);
  if (!text) return fallback;
  const std::optional<long long> value = ParseNumber(*text);
  if (!value || *value < low || *value > high) {
    throw UsageError(std::string(option) + " is a number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return *value;
}

// Opens one session, waits for blocks or for seconds, takes the picture and the counters, closes
// the session, and only then writes the PNG.
class ScreenshotCommand final : public Command {
 public:
  std::string_view Name() const override { return "screenshot"; }
  std::string_view Synopsis() const override {
    return "ENTRY --out FILE.png [--depth BITS] [--frames N | --seconds S] [--view-only]";
  }
  std::string_view Summary() const override { return "save the remote screen as a PNG file"; }
  std::string_view Details() const override { return details_; }

  // Giving both --frames and --seconds is rejected before either is parsed. With neither, frames
  // is 3 and seconds is 0, so the command waits for 3 blocks. With --seconds 10, seconds is
  // nonzero and the frame count goes unused.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    static constexpr std::array<OptionDefinition, 7> kOptions = {{
        kPasswordOptions[0],
        kPasswordOptions[1],
        {"--out", true},
        {"--depth", true},
        {"--frames", true},
        {"--seconds", true},
        {"--view-only", false},
    }};
    const CommandArguments parsed(arguments, kOptions);
    parsed.ExpectPositionals(1, "ENTRY");
    const std::string out = parsed.Required("--out");
    if (parsed.Has("--frames") && parsed.Has("--seconds")) {
      throw UsageError("give --frames or --seconds, not both");
    }
    const long long frames = NumberOption(parsed, "--frames", 1, 100000, 3);
    const long long seconds = NumberOption(parsed, "--seconds", 1, 86400, 0);
    std::optional<int> depth;
    // --depth is checked against 1..32 here, and the fallback 24 never applies because the option
    // is present. CliScreen then keeps only its listed depths.
    if (parsed.Has("--depth")) depth = static_cast<int>(NumberOption(parsed, "--depth", 1, 32, 24));

    // The session is in full control unless --view-only is given, and with the depth from --depth
    // or, without it, the entry's own.
    CliScreen screen(context, parsed, parsed.Positionals()[0], !parsed.Has("--view-only"), depth);
    screen.Open();
    if (seconds > 0) {
      screen.WaitFor(std::chrono::seconds(seconds));
    } else {
      screen.WaitForBlocks(static_cast<std::uint64_t>(frames));
    }
    Bitmap picture;
    {
      // The picture is taken while FRenderLocker is held. The lock is released at the end of this
      // block, before the counters are read and the session is closed.
      std::scoped_lock lock(screen.Render().FRenderLocker);
      picture = screen.Render().FbmpMem;
    }
    // The block and byte counts are read after the picture and before Close.
    const std::uint64_t received = screen.Session().BlocksApplied();
    const std::uint64_t bytes = screen.Session().BytesReceived();
    // The session is closed before the file is written. If Close throws because the session ended
    // with an error, no file is written.
    screen.Close();
    try {
      // A write failure, thrown as Error, becomes exit kFailed carrying the error's own message.
      WritePngFile(picture, out);
    } catch (const Error& error) {
      throw CliError(ExitStatus::kFailed, error.what());
    }
    // The JSON reports the file, the picture's width and height, and the block and byte counts as
    // int64.
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set(
          "screenshot", JsonValue::Object()
                            .Set("file", out)
                            .Set("width", picture.Width())
                            .Set("height", picture.Height())
                            .Set("frames", static_cast<std::int64_t>(received))
                            .Set("bytes", static_cast<std::int64_t>(bytes))));
    } else {
      context.PrintLine("saved " + Printable(out) + " (" + std::to_string(picture.Width()) + "x" +
                        std::to_string(picture.Height()) + ")");
      context.PrintLine("frames: " + std::to_string(received) +
                        ", bytes received: " + std::to_string(bytes));
    }
    return ExitStatus::kDone;
  }

 private:
  const std::string details_ =
      std::string(
          "Runs a remote-screen session, applies N update blocks (default 3) or runs for S\n"
          "seconds, and saves the remote picture.\n"
          "  --out FILE.png            where to save the picture\n"
          "  --depth BITS              the colour depth to ask for: 1, 4, 8, 15, 16 or 24\n"
          "                            (default: the entry's)\n"
          "  --frames N                apply N update blocks, then save\n"
          "  --seconds S               run S seconds, then save\n"
          "  --view-only               open the session in view-only mode\n") +
      std::string(kPasswordDetails);
};

class TypeCommand final : public Command {
 public:
  std::string_view Name() const override { return "type"; }
  std::string_view Synopsis() const override { return "ENTRY TEXT [OPTIONS]"; }
  std::string_view Summary() const override { return "type text on the remote screen"; }
  std::string_view Details() const override { return details_; }

  // TEXT is checked before any logon, so a character a US layout cannot type fails without a
  // session. badAt counts from 0, so a bad fifth byte reads "at byte 5". The strokes are queued in
  // one AddEvents call after Open, and the command waits until they have left before closing.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    // type takes only the two password options, and exactly the two positionals ENTRY and TEXT.
    const CommandArguments parsed(arguments, kPasswordOptions);
    parsed.ExpectPositionals(2, "ENTRY TEXT");
    const std::string& text = parsed.Positionals()[1];
    std::size_t badAt = 0;
    const auto strokes = KeyStrokesForText(text, &badAt);
    if (!strokes) {
      throw UsageError("TEXT holds a character a US keyboard cannot type, at byte " +
                       std::to_string(badAt + 1));
    }
    // type always opens in full control, at the entry's own depth.
    CliScreen screen(context, parsed, parsed.Positionals()[0], true);
    screen.Open();
    screen.Render().AddEvents(KeyEventsForStrokes(*strokes));
    screen.WaitForEventsSent();
    screen.Close();
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set(
          "typed",
          JsonValue::Object().Set("characters", static_cast<std::int64_t>(strokes->size()))));
    } else {
      // The count printed is the number of strokes KeyStrokesForText produced.
      context.PrintLine("typed " + std::to_string(strokes->size()) + " characters");
    }
    return ExitStatus::kDone;
  }

 private:
  const std::string details_ =
      std::string(
          "Types TEXT as key presses on a US layout (Shift for capitals and shifted\n"
          "symbols; a line end is Enter) in a full-control session.\n") +
      std::string(kPasswordDetails);
};

class ClickCommand final : public Command {
 public:
  std::string_view Name() const override { return "click"; }
  std::string_view Synopsis() const override { return "ENTRY X Y [--button B] [OPTIONS]"; }
  std::string_view Summary() const override { return "click on the remote screen"; }
  std::string_view Details() const override { return details_; }

  // X and Y are checked for form and sign before the logon. They are checked against the remote
  // screen's size only after Open.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    static constexpr std::array<OptionDefinition, 3> kOptions = {{
        kPasswordOptions[0],
        kPasswordOptions[1],
        {"--button", true},
    }};
    const CommandArguments parsed(arguments, kOptions);
    parsed.ExpectPositionals(3, "ENTRY X Y");
    const std::optional<long long> x = ParseNumber(parsed.Positionals()[1]);
    const std::optional<long long> y = ParseNumber(parsed.Positionals()[2]);
    // "-1" parses as a number but fails the sign check here, and "1.5" fails to parse at all.
    if (!x || !y || *x < 0 || *y < 0) throw UsageError("X and Y are pixel positions from 0");
    // --button defaults to "left", and any other name than left, right or middle is a usage error.
    // Each button is paired with its own held flag for the press.
    const std::string buttonName = parsed.Value("--button").value_or("left");
    MouseButton button = MouseButton::kLeft;
    unsigned held = kShiftLeft;
    if (buttonName == "right") {
      button = MouseButton::kRight;
      held = kShiftRight;
    } else if (buttonName == "middle") {
      button = MouseButton::kMiddle;
      held = kShiftMiddle;
    } else if (buttonName != "left") {
      throw UsageError("--button is left, right or middle");
    }
    CliScreen screen(context, parsed, parsed.Positionals()[0], true);
    screen.Open();
    // The size is the bitmap's size after the first block, read under the render lock. A 1024x768
    // screen accepts X from 0 to 1023 and Y from 0 to 767.
    int width = 0;
    int height = 0;
    {
      std::scoped_lock lock(screen.Render().FRenderLocker);
      width = screen.Render().FbmpMem.Width();
      height = screen.Render().FbmpMem.Height();
    }
    if (*x >= width || *y >= height) {
      // The session is closed before the size error is thrown, and no mouse event has been queued
      // by then.
      screen.Close();
      throw CliError(ExitStatus::kFailed, "the remote screen is " + std::to_string(width) + "x" +
                                              std::to_string(height) + " pixels");
    }
    TRender& render = screen.Render();
    // The pointer moves, presses and releases at the same point. The press carries the button's
    // held flag and the release carries 0. WaitForEventsSent then waits for them to leave before
    // Close.
    render.MouseMoveHandler(0, static_cast<int>(*x), static_cast<int>(*y));
    render.MouseDownHandler(button, held, static_cast<int>(*x), static_cast<int>(*y));
    render.MouseUpHandler(button, 0, static_cast<int>(*x), static_cast<int>(*y));
    screen.WaitForEventsSent();
    screen.Close();
    if (context.Json()) {
      context.PrintJson(
          JsonValue::Object().Set("clicked", JsonValue::Object()
                                                 .Set("x", static_cast<std::int64_t>(*x))
                                                 .Set("y", static_cast<std::int64_t>(*y))
                                                 .Set("button", buttonName)));
    } else {
      context.PrintLine("clicked at " + std::to_string(*x) + "," + std::to_string(*y));
    }
    return ExitStatus::kDone;
  }

 private:
  const std::string details_ =
      std::string(
          "Clicks at X, Y (pixels of the remote screen) in a full-control session.\n"
          "  --button left|right|middle   the button (default left)\n") +
      std::string(kPasswordDetails);
};

}  // namespace

// Adds screenshot, type and click to the registry in that order.
void AddScreenCommands(CommandRegistry& registry) {
  registry.Add(std::make_unique<ScreenshotCommand>());
  registry.Add(std::make_unique<TypeCommand>());
  registry.Add(std::make_unique<ClickCommand>());
}

}  // namespace qrv::cli
