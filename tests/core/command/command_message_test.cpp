// Command requests and replies against bytes typed in from the layout (the length, the
// UTF-16 list with its mark, the code as the last line, and the payload), and what the server
// peer's parsers take and refuse.
#include "core/session/command_message.h"

#include <gtest/gtest.h>

#include "core/session/command_messages.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using test::HexBytes;

const platform::AnsiCodePage kCodePage;

TEST(CommandMessageTest, ArgumentLinesFollowTheLayout) {
  struct Case {
    const char* what;
    CommandRequest request;
    const char* bytes;
  };
  const Case cases[] = {
      {"an empty middle argument stays an empty line",
       {9, {"a", "", "c"}, {}, {}},
       "18000000 FFFE 6100 0D000A00 0D000A00 6300 0D000A00 3900 0D000A00"},
      {"the last two empty arguments of four are dropped",
       {12, {"x", "y", "", ""}, {}, {}},
       "16000000 FFFE 7800 0D000A00 7900 0D000A00 31003200 0D000A00"},
      {"extra lines follow the arguments, the payload the list",
       {13, {"set", ""}, {"", "z"}, {0xAB, 0xCD}},
       "1E000000 FFFE 730065007400 0D000A00 0D000A00 7A00 0D000A00 31003300 0D000A00 ABCD"},
      {"text beyond ASCII travels as UTF-16",
       {16, {"\xC3\xA9"}, {}, {}},
       "10000000 FFFE E900 0D000A00 31003600 0D000A00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EncodeCommand(c.request), HexBytes(c.bytes)) << c.what;
}

TEST(CommandMessageTest, MoreThanFourArgumentsAreRefused) {
  EXPECT_THROW(EncodeCommand({5, {"1", "2", "3", "4", "5"}, {}, {}}), std::invalid_argument);
}

TEST(CommandMessageTest, ReadsARepliesLinesCodeAndPayload) {
  // "process", "" and the code 9, then two payload bytes.
  const auto message = DecodeCommand(
      HexBytes("1E000000 FFFE 700072006F006300650073007300 0D000A00 0D000A00 3900 0D000A00 0102"),
      kCodePage);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->code, 9);
  EXPECT_EQ(message->items, (std::vector<std::string>{"process", ""}));
  EXPECT_EQ(message->payload, HexBytes("0102"));
}

TEST(CommandMessageTest, PayloadNeedsTwoBytes) {
  const auto one = DecodeCommand(HexBytes("08000000 FFFE 3500 0D000A00 7F"), kCodePage);
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->payload.empty());
  EXPECT_EQ(one->code, 5);
  EXPECT_TRUE(one->items.empty());
}

TEST(CommandMessageTest, ListsInOtherEncodingsAndLineEnds) {
  // UTF-8 with its mark, lone LF line ends and a last line without one.
  const auto utf8 = DecodeCommand(HexBytes("0A000000 EFBBBF 61 0A 62 0D 0A 3135"), kCodePage);
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8->code, 15);
  EXPECT_EQ(utf8->items, (std::vector<std::string>{"a", "b"}));
  // No mark: the ANSI code page (0xE9 is "é" in Windows-1252).
  const auto ansi = DecodeCommand(HexBytes("05000000 E9 0D0A 3133"), kCodePage);
  ASSERT_TRUE(ansi);
  EXPECT_EQ(ansi->items, (std::vector<std::string>{"\xC3\xA9"}));
}

TEST(CommandMessageTest, RefusesWhatIsNotAMessage) {
  const char* cases[] = {
      "",                                      // no length
      "080000",                                // a short length
      "09000000 FFFE 3500 0D000A00",           // the list would run past the end
      "02000000 FFFE",                         // an empty list
      "0C000000 FFFE 7800 0D000A00 0D000A00",  // the last line is empty
      "08000000 FFFE 7800 0D000A00",           // the last line is no number
      "FFFFFFFF FFFE",                         // a huge length
  };
  for (const char* bytes : cases)
    EXPECT_FALSE(DecodeCommand(HexBytes(bytes), kCodePage)) << bytes;
}

// The writers' rules beyond the layout (the lines of each request against typed-in bytes are
// in command_transcript_test.cpp).
TEST(CommandMessagesTest, WritersTrimLeaveOutAndQuote) {
  EXPECT_EQ(CommandLines(WriteRunProgramRequest("  calc.exe ", true, 0)),
            (std::vector<std::string>{"calc.exe", "hide", "8"}));
  EXPECT_EQ(CommandLines(WriteControlServiceRequest("Spooler", false)),
            (std::vector<std::string>{"stop", "Spooler", "11"}));
  EXPECT_EQ(CommandLines(WriteBlankScreenRequest("")), (std::vector<std::string>{"14"}));
  // Two lines, one holding a comma: one comma-text line with that item quoted.
  EXPECT_EQ(CommandLines(WriteTextMessageRequest({"Hello, all", "bye"}, "ann (PC1)")),
            (std::vector<std::string>{"\"Hello, all\",bye", "ann (PC1)", "16"}));
  // An empty message still names its sender on the second line.
  EXPECT_EQ(CommandLines(WriteTextMessageRequest({}, "ann (PC1)")),
            (std::vector<std::string>{"", "ann (PC1)", "16"}));
}

CommandMessage Message(std::int32_t code, std::vector<std::string> lines,
                       std::vector<std::uint8_t> payload = {}) {
  return {code, std::move(lines), std::move(payload)};
}

// What the server peer reads back from every request the writers make.
TEST(CommandMessagesTest, ParsersReadWhatTheWritersWrite) {
  const auto asMessage = [](const CommandRequest& request) {
    const auto message = DecodeCommand(EncodeCommand(request), kCodePage);
    EXPECT_TRUE(message);
    return message.value_or(CommandMessage{});
  };
  const auto thumbnail = ParseThumbnailRequest(asMessage(WriteThumbnailRequest(96, false)));
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->width, 96);
  EXPECT_EQ(thumbnail->kind, kThumbnailScreen);

  const RunProgramArguments run =
      ParseRunProgramRequest(asMessage(WriteRunProgramRequest("a b.exe", true, 0)));
  EXPECT_EQ(run.path, "a b.exe");
  EXPECT_EQ(run.showMode, kRunHidden);
  EXPECT_EQ(run.windowHandle, "");

  const auto closed = ParseTaskListRequest(asMessage(WriteCloseWindowRequest(0xFFFFFFFF)));
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->list, CommandCode::kWindowList);
  EXPECT_EQ(closed->verb, TaskListVerb::kClose);
  EXPECT_EQ(closed->id, 0xFFFFFFFFu);
  const auto stopped = ParseTaskListRequest(asMessage(WriteControlServiceRequest("W32", false)));
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->verb, TaskListVerb::kStop);
  EXPECT_EQ(stopped->serviceName, "W32");
  const auto update = ParseTaskListRequest(asMessage(WriteServiceListRequest()));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->list, CommandCode::kServiceList);
  EXPECT_EQ(update->verb, TaskListVerb::kUpdate);

  EXPECT_EQ(ParseShutdownRequest(asMessage(WriteShutdownRequest(ShutdownKind::kPowerOff))),
            ShutdownKind::kPowerOff);
  const auto set = ParseClipboardRequest(asMessage(WriteClipboardSetRequest("text", {1, 2, 3})));
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->set);
  EXPECT_EQ(set->kind, "text");
  EXPECT_EQ(set->data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ParseBlankScreenRequest(asMessage(WriteBlankScreenRequest("Away"))), "Away");
  EXPECT_EQ(ParseMonitorListRequest(asMessage(WriteMonitorListRequest(4711))), "4711");
  const TextMessageArguments text =
      ParseTextMessageRequest(asMessage(WriteTextMessageRequest({"hi"}, "ann (PC1)")));
  EXPECT_EQ(text.text, "hi");
  EXPECT_EQ(text.sender, "ann (PC1)");
}

// Requests the server peer refuses: no console writes them, a hostile one may.
TEST(CommandMessagesTest, ParsersRefuseWhatNoWriterMakes) {
  struct Case {
    const char* what;
    CommandMessage message;
  };
  const Case taskLists[] = {
      {"kill without an id", Message(9, {"kill"})},
      {"kill with a letter in the id", Message(9, {"kill", "12a"})},
      {"kill with a blank before the id", Message(9, {"kill", " 12"})},
      {"kill with a plus sign", Message(9, {"kill", "+12"})},
      {"kill with a negative id", Message(9, {"kill", "-1"})},
      {"kill with an id beyond 32 bits", Message(9, {"kill", "4294967296"})},
      {"close on the process list", Message(9, {"close", "12"})},
      {"kill on the window list", Message(10, {"kill", "12"})},
      {"start on the process list", Message(9, {"start", "x"})},
      {"start without a service name", Message(11, {"start"})},
      {"a verb in capitals", Message(9, {"Update"})},
      {"no verb", Message(10, {})},
      {"a code that is no task list", Message(13, {"update"})},
  };
  for (const Case& c : taskLists)
    EXPECT_FALSE(ParseTaskListRequest(c.message)) << c.what;
  EXPECT_FALSE(ParseThumbnailRequest(Message(6, {"96px", "avatar"})));
  EXPECT_FALSE(ParseThumbnailRequest(Message(6, {})));
  EXPECT_FALSE(ParseShutdownRequest(Message(12, {"4"})));
  EXPECT_FALSE(ParseShutdownRequest(Message(12, {"-1"})));
  EXPECT_FALSE(ParseShutdownRequest(Message(12, {"lock"})));
  EXPECT_FALSE(ParseClipboardRequest(Message(13, {"put", "text"})));
  EXPECT_FALSE(ParseClipboardRequest(Message(13, {})));
  // "update" takes nothing after it: what follows is not looked at.
  EXPECT_TRUE(ParseTaskListRequest(Message(9, {"update", "junk"})));
}

}  // namespace
}  // namespace qrv
