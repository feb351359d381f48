// Command requests and replies against bytes typed in from the layout: the length, the
// UTF-16 list with its mark, the code as the last line, and the payload.
#include "core/session/command_message.h"

#include <gtest/gtest.h>

#include "core/session/command_requests.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using test::HexBytes;

const platform::AnsiCodePage kCodePage;

TEST(CommandMessageTest, KeepAliveIsTheLineFiveAlone) {
  EXPECT_EQ(EncodeCommand(KeepAliveRequest()), HexBytes("08000000 FFFE 3500 0D000A00"));
}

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

TEST(CommandMessageTest, RequestsOfTheWindows) {
  EXPECT_EQ(CommandLines(ThumbnailRequest(96, true)),
            (std::vector<std::string>{"96", "avatar", "6"}));
  EXPECT_EQ(CommandLines(RunProgramRequest("  calc.exe ", true, 0)),
            (std::vector<std::string>{"calc.exe", "hide", "8"}));
  EXPECT_EQ(CommandLines(RunProgramRequest("calc.exe", false, 77)),
            (std::vector<std::string>{"calc.exe", "show", "77", "8"}));
  EXPECT_EQ(CommandLines(ControlServiceRequest("Spooler", false)),
            (std::vector<std::string>{"stop", "Spooler", "11"}));
  EXPECT_EQ(CommandLines(ShutdownRequest(ShutdownKind::kLock)),
            (std::vector<std::string>{"3", "12"}));
  EXPECT_EQ(CommandLines(BlankScreenRequest("")), (std::vector<std::string>{"14"}));
  // Two lines, one holding a comma: one comma-text line with that item quoted.
  EXPECT_EQ(CommandLines(TextMessageRequest({"Hello, all", "bye"}, "ann (PC1)")),
            (std::vector<std::string>{"\"Hello, all\",bye", "ann (PC1)", "16"}));
  // An empty message still names its sender on the second line.
  EXPECT_EQ(CommandLines(TextMessageRequest({}, "ann (PC1)")),
            (std::vector<std::string>{"", "ann (PC1)", "16"}));
}

}  // namespace
}  // namespace qrv
