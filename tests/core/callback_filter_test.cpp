// The callback listener's IP filter (octet-wise ranges, black and white lists, the local
// host) and the bytes of its messages against their documented layout.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/discovery/callback_filter.h"
#include "core/discovery/callback_messages.h"
#include "core/wire/memory_byte_stream.h"

namespace qrv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_view_literals;

Bytes Concat(std::initializer_list<std::string_view> parts) {
  Bytes out;
  for (const auto part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(CallbackFilterTest, DecidesEachPeerByTheListOfItsPermissionType) {
  const std::vector<std::string> black = {"10.0.0.1;10.0.5.9", "192.168.7.7", "",
                                          "1.1.1.1;2.2.2.2;3.3.3.3", "bad;10.9.9.9"};
  const std::vector<std::string> white = {"172.16.0.0;172.16.255.255", " 8.8.4.4 "};
  const struct {
    CallbackPermissions type;
    const char* peer;
    bool allowed;
  } cases[] = {
      // The octets are compared one by one, not as one number.
      {CallbackPermissions::kBlackList, "10.0.3.5", false},
      {CallbackPermissions::kBlackList, "10.0.3.200", true},
      {CallbackPermissions::kBlackList, "10.0.0.1", false},
      {CallbackPermissions::kBlackList, "10.0.5.9", false},
      {CallbackPermissions::kBlackList, "10.0.5.10", true},
      {CallbackPermissions::kBlackList, "192.168.7.7", false},
      {CallbackPermissions::kBlackList, "192.168.7.8", true},
      // Empty entries, three-part entries and unparsable parts match nothing.
      {CallbackPermissions::kBlackList, "2.2.2.2", true},
      {CallbackPermissions::kBlackList, "10.9.9.9", true},
      {CallbackPermissions::kWhiteList, "172.16.40.1", true},
      {CallbackPermissions::kWhiteList, "172.17.0.1", false},
      {CallbackPermissions::kWhiteList, "8.8.4.4", true},
      {CallbackPermissions::kWhiteList, "10.0.3.5", false},
      // The local host is never filtered, whatever the lists say.
      {CallbackPermissions::kWhiteList, "127.0.0.1", true},
      {CallbackPermissions::kWhiteList, " localhost ", true},
      {CallbackPermissions::kWhiteList, "::ffff:8.8.4.4", true},
      // Anything that is not an IPv4 address is refused.
      {CallbackPermissions::kBlackList, "::2", false},
      {CallbackPermissions::kBlackList, "10.0.3", false},
      {CallbackPermissions::kBlackList, "10.0.3.256", false},
      {CallbackPermissions::kBlackList, "10.0.3.5.1", false},
      {CallbackPermissions::kBlackList, "", false},
  };
  for (const auto& c : cases) {
    CallbackFilter filter{c.type, white, black};
    EXPECT_EQ(filter.IsCallbackAllowed(c.peer), c.allowed)
        << c.peer
        << (c.type == CallbackPermissions::kWhiteList ? " (white list)" : " (black list)");
  }
  CallbackFilter unknownType{static_cast<CallbackPermissions>(3), white, black};
  EXPECT_FALSE(unknownType.IsCallbackAllowed("8.8.4.4"));
  EXPECT_TRUE(unknownType.IsCallbackAllowed("127.0.0.1"));
}

TEST(CallbackFilterTest, ShowsEntriesAsAnAddressOrARange) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"10.0.0.1", "10.0.0.1"},
               {"10.0.0.1;10.0.5.9", "10.0.0.1 ... 10.0.5.9"},
               {"", ""},
               {"1.1.1.1;2.2.2.2;3.3.3.3", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(CallbackFilterEntry::Parse(c.stored).DisplayText(), c.shown) << c.stored;
}

TEST(CallbackFilterTest, TheRangeDialogAcceptsOnlyWellFormedEntries) {
  const struct {
    bool single;
    const char* first;
    const char* last;
    FilterEntryCheck check;
    const char* entry;
  } cases[] = {
      {true, " 10.0.0.7 ", "", FilterEntryCheck::kOk, "10.0.0.7"},
      {true, "10.0.0", "", FilterEntryCheck::kWrongIp, ""},
      {false, "10.0.0.1", "10.0.5.9", FilterEntryCheck::kOk, "10.0.0.1;10.0.5.9"},
      // Address order: the first octet counts most, so 9.255.255.255 is below 10.0.0.0.
      {false, "9.255.255.255", "10.0.0.0", FilterEntryCheck::kOk, "9.255.255.255;10.0.0.0"},
      {false, "10.0.0.9", "10.0.0.1", FilterEntryCheck::kWrongRange, ""},
      {false, "10.0.0.9", "10.0.0.9", FilterEntryCheck::kWrongRange, ""},
      {false, "10.0.0.9", "x", FilterEntryCheck::kWrongRange, ""},
  };
  for (const auto& c : cases) {
    std::string entry;
    EXPECT_EQ(MakeFilterEntry(c.single, c.first, c.last, entry), c.check) << c.first;
    EXPECT_EQ(entry, c.entry) << c.first;
  }
}

TEST(CallbackFilterTest, KnowsTheLoopbackPeers) {
  for (const char* peer : {"127.0.0.1", "127.3.2.1", "::1", "::ffff:127.0.0.1"})
    EXPECT_TRUE(IsLoopbackPeer(peer)) << peer;
  for (const char* peer : {"10.0.0.1", "::2", "128.0.0.1", "localhost", ""})
    EXPECT_FALSE(IsLoopbackPeer(peer)) << peer;
}

TEST(CallbackMessagesTest, ServerSideBytes) {
  MemoryByteStream stream("\x00\x00\x10\x18"sv);  // the listener's version, 4120
  WriteServerConnectionRequest(stream);
  WriteServerHandshake(stream, kCallbackRoleData);
  WriteAnnouncement(stream, {"{ID}", {"a b", "c"}});
  // "a b" needs quotes in comma text: "a b",c is 7 characters, 14 bytes of UTF-16.
  EXPECT_EQ(stream.Output(),
            Concat({"\x00\x00\x00\x01\x00\x00\x00\x03"sv, "\x00\x00\x10\x18\x00\x00\x00\x02"sv,
                    "{ID}\r\n"sv, "\x00\x00\x00\x0E"sv,
                    "\"\x00"
                    "a\x00 \x00"
                    "b\x00\"\x00,\x00"
                    "c\x00"sv}));
}

TEST(CallbackMessagesTest, ReadsTheListenersAnswers) {
  MemoryByteStream decided(
      Concat({"\x00\x00\x00\x00\x00\x00\x00\x00"sv, "\x00\x00\x00\x01\x00\x00\x00\x0C{ID}\r\n"sv}));
  EXPECT_EQ(ReadControlDecision(decided), "{ID}");
  MemoryByteStream duplicate("\x00\x00\x00\x01\x00\x00\x00\x0D"sv);
  EXPECT_EQ(ReadControlDecision(duplicate), std::nullopt);

  MemoryByteStream polls(
      Concat({"\x00\x00\x00\x05"sv, "\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01"sv,
              "\x00\x00\x00\x03hop"sv, "\x00\x00\x00\x07"sv}));
  EXPECT_EQ(ReadPollAnswer(polls), std::nullopt);
  const auto hopList = ReadPollAnswer(polls);
  ASSERT_TRUE(hopList);
  EXPECT_EQ(hopList->ToString(), "hop");
  EXPECT_THROW(ReadPollAnswer(polls), Error);

  MemoryByteStream written;
  WriteSessionAnnouncement(written, ByteBuffer("hop"sv));
  EXPECT_EQ(written.Output(), Concat({"\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01"sv,
                                      "\x00\x00\x00\x03hop"sv}));
}

TEST(CallbackMessagesTest, RefusesHostileAnnouncements) {
  MemoryByteStream old("\x00\x00\x10\x17"sv);
  EXPECT_THROW(WriteServerHandshake(old, kCallbackRoleControl), Error);
  MemoryByteStream odd(
      "{ID}\r\n\x00\x00\x00\x03"
      "abc"sv);
  EXPECT_THROW(ReadAnnouncement(odd), Error);
  MemoryByteStream huge("{ID}\r\n\x7F\xFF\xFF\xFF"sv);
  EXPECT_THROW(ReadAnnouncement(huge), Error);
  MemoryByteStream fine(
      "{ID}\r\n\x00\x00\x00\x04"
      "a\x00"
      "b\x00"sv);
  EXPECT_EQ(ReadAnnouncement(fine), (CallbackAnnouncementMessage{"{ID}", {"ab"}}));
}

}  // namespace
}  // namespace qrv

#include "core/addressbook/option_table.h"
#include "core/discovery/callback_options.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

TEST(CallbackOptionsTest, TheListenerTakesItsSettingsFromTheOptions) {
  testing::TempFolder folder;
  OptionsStore options(folder.Path());
  const CallbackListenerOptions defaults = CallbackListenerOptionsFrom(options);
  EXPECT_EQ(defaults.port, 5651);
  EXPECT_EQ(defaults.filter.type, CallbackPermissions::kBlackList);
  EXPECT_TRUE(defaults.filter.blackList.empty());

  ASSERT_TRUE(options.WriteOption(kOptCallbackPort, OptionValue(6000)));
  ASSERT_TRUE(options.WriteOption(kOptCallbackPermissionsType, OptionValue(1)));
  ASSERT_TRUE(options.WriteOption(kOptCallbackWhiteList, "10.0.0.1;10.0.5.9,192.168.1.1"));
  const CallbackListenerOptions set = CallbackListenerOptionsFrom(options);
  EXPECT_EQ(set.port, 6000);
  EXPECT_EQ(set.filter.type, CallbackPermissions::kWhiteList);
  EXPECT_EQ(set.filter.whiteList, (std::vector<std::string>{"10.0.0.1;10.0.5.9", "192.168.1.1"}));
  EXPECT_FALSE(set.filter.IsCallbackAllowed("10.0.3.200"));
  EXPECT_TRUE(set.filter.IsCallbackAllowed("10.0.3.5"));
}

}  // namespace
}  // namespace qrv
