// "clipboard", "monitors" and "thumbnail": what the remote screen window asks on the command
// channel, for scripts.
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/control/cli_command_channel.h"
#include "cli/control/control_commands.h"
#include "core/screen/clipboard_data.h"
#include "core/screen/monitor_info.h"
#include "core/screen/thumbnail_reply.h"
#include "core/session/command_messages.h"
#include "core/wire/text_encoding.h"

namespace qrv::cli {
namespace {

// Each table starts with the four password and account options. Clipboard adds --out, --text and
// --bitmap, which Run then sorts per action, and thumbnail adds --size and --out.
constexpr auto kClipboardOptions =
    WithPasswordOptions<3>({{{"--out", true}, {"--text", true}, {"--bitmap", true}}});
// Monitors takes only the four shared options.
constexpr auto kPlainOptions = WithPasswordOptions<0>({});
constexpr auto kThumbnailOptions = WithPasswordOptions<2>({{{"--size", true}, {"--out", true}}});

// The handle the monitor request names: this program has no window, and the server only
// echoes the number back.
constexpr std::uint64_t kCliWindowHandle = 1;

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  // trunc replaces any existing file at the path.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closing before the check flushes the data, so a failed open, write or flush all leave the
  // stream failed and raise the same error.
  file.close();
  if (!file) throw CliError(ExitStatus::kFailed, "cannot write \"" + Printable(path) + "\"");
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened fails here. An empty file reads as an empty vector.
  if (!file) throw CliError(ExitStatus::kFailed, "cannot read \"" + Printable(path) + "\"");
  // istreambuf_iterator reads every byte unformatted, so binary data arrives unchanged.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>());
}

// The text as lines a terminal shows safely.
void PrintText(CliContext& context, const std::string& text) {
  // Splits like the message lines do: "\n" ends a line and a "\r" before it is dropped. A trailing
  // "\n" prints one empty line last, and every line goes through Printable.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    context.PrintLine(Printable(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

class ClipboardCommand final : public Command {
 public:
  std::string_view Name() const override { return "clipboard"; }
  std::string_view Synopsis() const override {
    return "ENTRY get [--out FILE] | set --text TEXT | set --bitmap FILE.bmp";
  }
  std::string_view Summary() const override {
    return "read or set the remote computer's clipboard";
  }
  std::string_view Details() const override {
    return "  get                       print the remote text, or save it (or a picture) with\n"
           "    --out FILE              --out: text as UTF-8, a picture as a .bmp file\n"
           "  set --text TEXT           put the text on the remote clipboard\n"
           "  set --bitmap FILE.bmp     put the picture of a Windows bitmap file there\n"
           "  --password PW, --password-file FILE, --user NAME, --domain DOMAIN\n"
           "                            the logon's password and Windows account\n"
           "Exit status 1 when the remote clipboard holds neither text nor a picture.\n";
  }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    // Every usage check here comes before any channel is made, so a wrong command line never logs
    // on.
    const CommandArguments parsed(arguments, kClipboardOptions);
    parsed.ExpectPositionals(2, "ENTRY get|set");
    const std::string& verb = parsed.Positionals()[1];
    if (verb == "get") {
      // get accepts only --out; giving --text or --bitmap with it is a usage error.
      if (parsed.Has("--text") || parsed.Has("--bitmap")) {
        throw UsageError("get takes only --out");
      }
      return Get(context, parsed);
    }
    if (verb != "set") throw UsageError("the action is get or set");
    // Has("--text") == Has("--bitmap") is true when both or neither are given, so set needs
    // exactly one of them. --out belongs to get only.
    if (parsed.Has("--out") || parsed.Has("--text") == parsed.Has("--bitmap")) {
      throw UsageError("set takes either --text TEXT or --bitmap FILE.bmp");
    }
    // The kind starts as text and becomes the bitmap kind only on the --bitmap path.
    std::string kind(kClipboardText);
    std::vector<std::uint8_t> data;
    if (const auto text = parsed.Value("--text")) {
      data = EncodeClipboardText(*text);
    } else {
      kind = kClipboardBitmap;
      const std::string path = *parsed.Value("--bitmap");
      data = ReadFile(path);
      // The file is decoded locally before any logon, so a file that is not a sendable bitmap ends
      // the command without contacting the server. The bytes sent are the file's exactly as read.
      if (!DecodeClipboard(kind, data)) {
        throw CliError(ExitStatus::kFailed,
                       "\"" + Printable(path) + "\" is not a bitmap file that can be sent");
      }
    }
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    // No reply is awaited, so the message reports only that the request ended without error.
    channel.Run(WriteClipboardSetRequest(kind, std::move(data)));
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set(
          "clipboard", JsonValue::Object().Set("sent", true).Set("kind", kind)));
    } else {
      context.PrintLine("The remote clipboard was given the " + kind + ".");
    }
    return ExitStatus::kDone;
  }

 private:
  ExitStatus Get(CliContext& context, const CommandArguments& parsed) {
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    const CommandReply reply =
        channel.Ask(WriteClipboardGetRequest(), ToInt(CommandCode::kClipboard));
    // The first reply item names the kind. With no items the kind is empty, and DecodeClipboard
    // decides what that payload holds.
    const std::string kind = reply.items.empty() ? std::string() : reply.items[0];
    const auto content = DecodeClipboard(kind, reply.payload);
    // This is the exit status 1 case the help text announces.
    if (!content) {
      throw CliError(ExitStatus::kFailed, "the remote clipboard holds neither text nor a picture");
    }
    const std::optional<std::string> out = parsed.Value("--out");
    JsonValue result = JsonValue::Object().Set("kind", kind);
    // Text goes to --out as its raw bytes, into the JSON object as "text", or to the terminal line
    // by line. With --out in plain mode, nothing is printed.
    if (content->kind == ClipboardKind::kText) {
      if (out) {
        WriteFile(*out, std::span(reinterpret_cast<const std::uint8_t*>(content->text.data()),
                                  content->text.size()));
        result.Set("file", *out);
      } else if (context.Json()) {
        result.Set("text", content->text);
      } else {
        PrintText(context, content->text);
      }
    } else {
      // A picture is not printed, so --out is required for it. The reply payload is then written
      // unchanged.
      if (!out)
        throw CliError(ExitStatus::kFailed,
                       "the remote clipboard holds a picture: "
                       "save it with --out FILE.bmp");
      WriteFile(*out, reply.payload);
      result.Set("file", *out)
          .Set("width", content->bitmap.Width())
          .Set("height", content->bitmap.Height());
      if (!context.Json()) {
        context.PrintLine("A " + std::to_string(content->bitmap.Width()) + "x" +
                          std::to_string(content->bitmap.Height()) + " picture was saved to \"" +
                          Printable(*out) + "\".");
      }
    }
    // JSON output is one object printed at the end, holding the kind and whichever of the file,
    // text, width and height fields were set above.
    if (context.Json()) context.PrintJson(JsonValue::Object().Set("clipboard", std::move(result)));
    return ExitStatus::kDone;
  }
};

class MonitorsCommand final : public Command {
 public:
  std::string_view Name() const override { return "monitors"; }
  std::string_view Synopsis() const override { return "ENTRY [OPTIONS]"; }
  std::string_view Summary() const override { return "list the remote computer's monitors"; }
  std::string_view Details() const override { return kPasswordDetails; }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kPlainOptions);
    parsed.ExpectPositionals(1, "ENTRY");
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    // The request names kCliWindowHandle, and the reply's first item must echo it in decimal, "1".
    // Any other value, or no items at all, ends the command with exit status 1.
    const CommandReply reply =
        channel.Ask(WriteMonitorListRequest(kCliWindowHandle), ToInt(CommandCode::kMonitorList));
    if (reply.items.empty() || reply.items[0] != std::to_string(kCliWindowHandle)) {
      throw CliError(ExitStatus::kFailed, "the server's monitor list names another window");
    }
    const TQRVMonitorArray monitors = ReadMonitorList(reply.payload);
    if (context.Json()) {
      JsonValue list = JsonValue::Array();
      for (const TQRVMonitorInfo& monitor : monitors) {
        // JSON gives each monitor's raw edges, while the table below gives origin and size
        // instead.
        const MonitorRect& area = monitor.Info.rcMonitor;
        list.Append(JsonValue::Object()
                        .Set("device", monitor.DeviceName())
                        .Set("primary", monitor.Primary())
                        .Set("left", area.left)
                        .Set("top", area.top)
                        .Set("right", area.right)
                        .Set("bottom", area.bottom));
      }
      context.PrintJson(JsonValue::Object().Set("monitors", std::move(list)));
      return ExitStatus::kDone;
    }
    std::vector<std::vector<std::string>> rows = {{"INDEX", "AREA", "MONITOR"}};
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const MonitorRect& area = monitors[i].Info.rcMonitor;
      // Width and height are computed in 64 bits, so the subtraction cannot overflow int. For
      // example, left -1920, top 0, right 0, bottom 1080 shows "-1920,0 1920x1080". The index
      // counts from 0 in the server's order.
      rows.push_back({std::to_string(i),
                      std::to_string(area.left) + "," + std::to_string(area.top) + " " +
                          std::to_string(std::int64_t{area.right} - area.left) + "x" +
                          std::to_string(std::int64_t{area.bottom} - area.top),
                      Printable(MonitorCaption(monitors[i], "primary"))});
    }
    for (const std::string& line : FormatTable(rows))
      context.PrintLine(line);
    return ExitStatus::kDone;
  }
};

class ThumbnailCommand final : public Command {
 public:
  std::string_view Name() const override { return "thumbnail"; }
  std::string_view Synopsis() const override { return "ENTRY --size N --out FILE [OPTIONS]"; }
  std::string_view Summary() const override {
    return "save a small picture of the remote screen as a .bmp file";
  }
  std::string_view Details() const override {
    return "  --size N                  the picture's width in pixels\n"
           "  --out FILE                where to save it\n"
           "  --password PW, --password-file FILE, --user NAME, --domain DOMAIN\n"
           "                            the logon's password and Windows account\n";
  }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kThumbnailOptions);
    parsed.ExpectPositionals(1, "ENTRY");
    // Both options are Required, so leaving out either is a usage error before the size is even
    // parsed.
    const std::string sizeText = parsed.Required("--size");
    const std::string out = parsed.Required("--out");
    int size = 0;
    // from_chars must consume the whole text: "200" gives 200, while "200px", "+200" and "" fail.
    // A value outside 1 to kMaxThumbnailSide is refused with the same usage error.
    const auto [end, error] =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    if (error != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 ||
        size > kMaxThumbnailSide) {
      throw UsageError("--size is a width from 1 to " + std::to_string(kMaxThumbnailSide));
    }
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    const CommandReply reply =
        channel.Ask(WriteThumbnailRequest(size, false), ToInt(CommandCode::kThumbnail));
    // The reply is decoded and its width checked against --size before anything is written, so a
    // reply that fails either check leaves no file behind.
    const auto thumbnail = ReadThumbnailReply(reply.items, reply.payload);
    if (!thumbnail)
      throw CliError(ExitStatus::kFailed, "the server's picture is not a bitmap file");
    if (!FitsThumbnailSize(thumbnail->picture, size)) {
      throw CliError(ExitStatus::kFailed, "the server's picture is " +
                                              std::to_string(thumbnail->picture.Width()) +
                                              " pixels wide, not " + std::to_string(size));
    }
    // The payload is saved unchanged. The reported width and height come from the decoded picture.
    WriteFile(out, reply.payload);
    const int width = thumbnail->picture.Width();
    const int height = thumbnail->picture.Height();
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set(
          "thumbnail",
          JsonValue::Object().Set("file", out).Set("width", width).Set("height", height)));
    } else {
      context.PrintLine("A " + std::to_string(width) + "x" + std::to_string(height) +
                        " picture was saved to \"" + Printable(out) + "\".");
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

// Each factory returns a new command object for AddControlCommands to register.
std::unique_ptr<Command> MakeClipboardCommand() {
  return std::make_unique<ClipboardCommand>();
}
std::unique_ptr<Command> MakeMonitorsCommand() {
  return std::make_unique<MonitorsCommand>();
}
std::unique_ptr<Command> MakeThumbnailCommand() {
  return std::make_unique<ThumbnailCommand>();
}

}  // namespace qrv::cli
