// The task manager's item lines: fields by name, numbers that do not parse, the list kinds
// and the payload encodings, against lines typed as a server sends them.
#include "core/tools/task_items.h"

#include <gtest/gtest.h>

#include "core/session/command_message.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using test::HexBytes;

// A single code page object serves every list reader. The ANSI case at the end relies on it to
// turn byte 0xE9 into é.
const platform::AnsiCodePage kCodePage;

TEST(TaskItemsTest, ProcessFieldsByName) {
  TProcessInfo process;
  // Fields split at semicolons except inside double quotes, so the quoted path keeps its ";" and
  // loses its quotes. Keys match whatever their case, and an unknown key such as "unknown" is
  // ignored.
  process.LoadInfo(
      SplitItemLine("NAME=notepad.exe;\"path=C:\\Program Files\\n;p.exe\";id=3312;session_id=1;"
                    "cpu_usage=12.6;user=ann;domain=PC1;unknown=7"));
  EXPECT_EQ(process.FName, "notepad.exe") << "names are case-insensitive";
  EXPECT_EQ(process.FPath, "C:\\Program Files\\n;p.exe");
  EXPECT_EQ(process.FProcessId, 3312u);
  EXPECT_EQ(process.FSessionId, 1u);
  EXPECT_DOUBLE_EQ(process.FCpuUsage, 12.6);
  EXPECT_EQ(process.FUser, "ann");
  EXPECT_EQ(process.FDomain, "PC1");
}

TEST(TaskItemsTest, NumbersThatDoNotParseKeepTheirValue) {
  TProcessInfo process;
  process.FProcessId = 10;
  process.FSessionId = 20;
  process.FCpuUsage = 3.5;
  // "12a", an empty value and "1,5" all fail to parse. The numeric fields therefore keep 10, 20
  // and 3.5 instead of dropping to zero.
  process.LoadInfo(SplitItemLine("name=x;id=12a;session_id=;cpu_usage=1,5"));
  EXPECT_EQ(process.FName, "x");
  EXPECT_EQ(process.FProcessId, 10u);
  EXPECT_EQ(process.FSessionId, 20u);
  EXPECT_DOUBLE_EQ(process.FCpuUsage, 3.5) << "the decimal separator is \".\"";
  // A line with no fields at all leaves everything as it was.
  process.LoadInfo({});
  EXPECT_EQ(process.FName, "x");
  // Text fields a line leaves out become empty.
  process.LoadInfo(SplitItemLine("id=5"));
  EXPECT_EQ(process.FName, "");
  EXPECT_EQ(process.FProcessId, 5u);
}

TEST(TaskItemsTest, NumberAndFractionRules) {
  // Spaces are trimmed and a sign is allowed. A negative number within the 32-bit signed range
  // wraps, so "-1" gives 0xFFFFFFFF, but "-2147483649" lies below that range and is refused.
  // "4294967296" is one past the unsigned range.
  const std::pair<const char*, std::optional<std::uint32_t>> numbers[] = {
      {"12", 12u},
      {" 7 ", 7u},
      {"+3", 3u},
      {"-1", 0xFFFFFFFFu},
      {"4294967295", 0xFFFFFFFFu},
      {"4294967296", std::nullopt},
      {"", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      {"-2147483649", std::nullopt},
  };
  for (const auto& [text, value] : numbers)
    EXPECT_EQ(ParseItemNumber(text), value) << text;
  // A fraction needs a dot and a finite result, so "nan", "inf" and "1e400", which overflows a
  // double, all give nothing.
  const std::pair<const char*, std::optional<double>> fractions[] = {
      {"1.25", 1.25},        {" 0 ", 0.0},          {"-0.5", -0.5},          {"1,5", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e400", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [text, value] : fractions)
    EXPECT_EQ(ParseItemFraction(text), value) << text;
}

TEST(TaskItemsTest, WindowsAndServices) {
  TWindowInfo window;
  window.LoadInfo(SplitItemLine("caption=a=b;handle=131290;foreground=1"));
  EXPECT_EQ(window.FName, "a=b") << "the value is what follows the first \"=\"";
  EXPECT_EQ(window.FHandle, 131290u);
  EXPECT_TRUE(window.FForeground);
  // Only "1" gave true above. A value of only spaces, or no foreground field at all, gives false.
  for (const char* line : {"caption=x;\"foreground=  \"", "caption=x"}) {
    window.LoadInfo(SplitItemLine(line));
    EXPECT_FALSE(window.FForeground) << line;
  }

  TServiceInfo service;
  // Spaces around a quoted value are trimmed, including the ones inside the quotes.
  service.LoadInfo(
      SplitItemLine("\"name= Spooler \";\"display_name=Print Spooler \";state=4;"
                    "\"description= Queues jobs. \""));
  EXPECT_EQ(service.FName, "Spooler");
  EXPECT_EQ(service.FDisplayName, "Print Spooler");
  EXPECT_EQ(service.FState, 4u);
  EXPECT_EQ(service.FDescription, "Queues jobs.");
  // ServiceStateKey maps state 4 to the running key. States 0 and 8 fall outside the known states
  // and map to the unknown key.
  EXPECT_EQ(ServiceStateKey(4), "fm_tm_serv_state_running");
  EXPECT_EQ(ServiceStateKey(0), "fm_tm_serv_state_unknown");
  EXPECT_EQ(ServiceStateKey(8), "fm_tm_serv_state_unknown");
}

TEST(TaskItemsTest, ListKindsByTheFirstLine) {
  EXPECT_EQ(TaskListPageOf("process"), TaskListPage::kProcesses);
  EXPECT_EQ(TaskListPageOf("window"), TaskListPage::kWindows);
  EXPECT_EQ(TaskListPageOf("service"), TaskListPage::kServices);
  // Only the exact lowercase words choose a page. Anything else, including "Window" and the empty
  // string, falls back to processes.
  EXPECT_EQ(TaskListPageOf("Window"), TaskListPage::kProcesses) << "any other text";
  EXPECT_EQ(TaskListPageOf(""), TaskListPage::kProcesses);
}

TEST(TaskItemsTest, PayloadsInEitherEncoding) {
  // UTF-16 with its mark: "id=1" and "id=2;name=é", the last line without a line end.
  const auto utf16 = ReadProcessList(
      HexBytes("FFFE 690064003D003100 0D000A00 690064003D0032003B006E0061006D0065003D00E900"),
      kCodePage);
  ASSERT_EQ(utf16.size(), 2u);
  EXPECT_EQ(utf16[1].FProcessId, 2u);
  EXPECT_EQ(utf16[1].FName, "\xC3\xA9");
  // No mark: ANSI; "caption=\xE9" in Windows-1252.
  const auto ansi = ReadWindowList(HexBytes("63617074696F6E3DE9 0D0A"), kCodePage);
  ASSERT_EQ(ansi.size(), 1u);
  EXPECT_EQ(ansi[0].FName, "\xC3\xA9");
  EXPECT_TRUE(ReadServiceList({}, kCodePage).empty());
}

TEST(TaskItemsTest, WhatTheServerWritesReadsBack) {
  TProcessInfo process;
  process.FName = "report tool.exe";
  process.FPath = "C:\\a;b\\\"q\".exe";
  process.FProcessId = 4096;
  process.FSessionId = 2;
  process.FCpuUsage = 12.5;
  process.FUser = "ann";
  process.FDomain = "PC";
  TProcessInfo again;
  // The path holds a ";" and double quotes. This round trip passes only if JoinItemLine writes
  // them so that SplitItemLine does not split or strip them.
  again.LoadInfo(SplitItemLine(JoinItemLine(process.SaveInfo())));
  EXPECT_EQ(again.FName, process.FName);
  EXPECT_EQ(again.FPath, process.FPath);
  EXPECT_EQ(again.FProcessId, process.FProcessId);
  EXPECT_EQ(again.FSessionId, process.FSessionId);
  EXPECT_DOUBLE_EQ(again.FCpuUsage, process.FCpuUsage);
}

}  // namespace
}  // namespace qrv
