// The message table: lookup, store, loading lines, and lookups from worker threads.
#include "core/lang/text_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qrv {
namespace {

using Lines = std::vector<std::string>;

TEST(TextMessagesTest, QuotedTextWithLineBreakIsFoundInAnyLetterCase) {
  TTextMessages messages;
  messages.LoadFromStrings({"fm_render_server_busy=\"The server\\n;is busy\""});
  const std::string expected = "The server\r\nis busy";
  EXPECT_EQ(messages.Text("fm_render_server_busy"), expected);
  EXPECT_EQ(messages.Text("FM_Render_Server_Busy"), expected);
  EXPECT_EQ(messages.Text("  fm_render_server_busy  "), expected);
}

TEST(TextMessagesTest, LinesWithoutKeyAreIgnored) {
  TTextMessages messages;
  messages.LoadFromStrings({"no equals sign", "=starts with equals", " =blank key", "", "ok=1"});
  EXPECT_EQ(messages.Keys(), (Lines{"ok"}));
  EXPECT_EQ(messages.Text("no equals sign"), "");
  EXPECT_EQ(messages.Text(""), "");
}

TEST(TextMessagesTest, LaterKeyWinsAndMovesToTheEnd) {
  TTextMessages messages;
  messages.LoadFromStrings({"a=first", "b=other", "A=second"});
  EXPECT_EQ(messages.Text("a"), "second");
  EXPECT_EQ(messages.Keys(), (Lines{"b", "A"}));
  EXPECT_EQ(messages.Count(), 2u);
}

TEST(TextMessagesTest, StoreTrimsKeysAndKeepsValuesAsGiven) {
  TTextMessages messages;
  messages.Set("  key  ", "  value  ");
  messages.Set("   ", "ignored");
  EXPECT_EQ(messages.Keys(), (Lines{"key"}));
  EXPECT_EQ(messages.Text("key"), "  value  ");
}

TEST(TextMessagesTest, MissingKeyGivesEmptyText) {
  TTextMessages messages;
  messages.Set("known", "text");
  EXPECT_EQ(messages.Text("unknown"), "");
  EXPECT_EQ(messages.Format("unknown", 1, "x"), "");
}

TEST(TextMessagesTest, LoadingKeepsKeysTheNewLinesLack) {
  TTextMessages messages;
  messages.LoadFromStrings({"only_old=old text", "both=old"});
  messages.LoadFromStrings({"both=new", "only_new=new text"});
  EXPECT_EQ(messages.Text("only_old"), "old text");
  EXPECT_EQ(messages.Text("both"), "new");
  EXPECT_EQ(messages.Text("only_new"), "new text");
}

TEST(TextMessagesTest, ClearEmptiesTheTable) {
  TTextMessages messages;
  messages.LoadFromStrings({"a=1", "b=2"});
  messages.Clear();
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(messages.Text("a"), "");
}

TEST(TextMessagesTest, FormatFillsTheKeysText) {
  TTextMessages messages;
  messages.LoadFromStrings({"fm_hint_caption=%s\\n;(%s)", "dm_callback_port_already_use=Port %d"});
  EXPECT_EQ(messages.Format("fm_hint_caption", "Office", "10.0.0.7"), "Office\r\n(10.0.0.7)");
  EXPECT_EQ(messages.Format("DM_CALLBACK_PORT_ALREADY_USE", 5651), "Port 5651");
}

// Worker threads look texts up while the main thread loads languages over and over. A load
// stores "first" and then "second", each moving to the end of the table, so the order is
// [first, second] after a whole load and [second, first] halfway through one: a reader must
// never see the second order. (Under ThreadSanitizer this also shows that no access races.)
TEST(TextMessagesTest, LookupsFromWorkerThreadsSeeWholeLoads) {
  TTextMessages messages;
  messages.LoadFromStrings({"first=0", "second=0"});
  std::atomic<bool> stop{false};
  std::atomic<int> faults{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        if (messages.Keys() != Lines{"first", "second"}) faults.fetch_add(1);
        if (messages.Text("second").empty()) faults.fetch_add(1);
      }
    });
  }
  for (int round = 1; round <= 2000; ++round) {
    const std::string value = std::to_string(round);
    messages.LoadFromStrings({"first=" + value, "second=" + value});
  }
  stop.store(true);
  for (auto& reader : readers)
    reader.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(messages.Text("first"), "2000");
  EXPECT_EQ(messages.Text("second"), "2000");
}

}  // namespace
}  // namespace qrv
