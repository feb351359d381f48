// The status picture and list group of an entry for every logon state, and the outdated-
// server test.
#include "core/addressbook/entry_status.h"

#include <gtest/gtest.h>

#include "core/addressbook/connection.h"

namespace qrv {
namespace {

struct StatusCase {
  const char* what;
  EntryState state;
  bool thumbnails;
  int listGroup;
  EntryPicture picture;
  int thumbnailIndex;
};

// In these cases, logging always shows kLoggingOn. List group 1 needs both connected and loggedIn.
// Being logged in without a connection shows as ping only. A thumbnail is shown only with
// thumbnails on, logged on, not logging and an avatar index of 0 or more. thumbnailIndex is -1
// unless the picture is kThumbnail. Otherwise autoLogin chooses between the Auto and Manual
// variants.
TEST(EntryStatusTest, PictureAndListGroupOfEachState) {
  using P = EntryPicture;
  // EntryState: logging, connected, loggedIn, ping, autoLogin, avatarIndex
  const StatusCase cases[] = {
      {"not checked", {false, false, false, false, false, -1}, false, 2, P::kOfflineManual, -1},
      {"not checked, automatic",
       {false, false, false, false, true, -1},
       false,
       2,
       P::kOfflineAuto,
       -1},
      {"ping only", {false, false, false, true, false, -1}, false, 2, P::kPingOnlyManual, -1},
      {"ping only, automatic",
       {false, false, false, true, true, -1},
       false,
       2,
       P::kPingOnlyAuto,
       -1},
      {"reachable", {false, true, false, true, false, -1}, false, 2, P::kReachableManual, -1},
      {"reachable, automatic",
       {false, true, false, false, true, -1},
       false,
       2,
       P::kReachableAuto,
       -1},
      {"logged on", {false, true, true, true, false, -1}, false, 1, P::kLoggedOnManual, -1},
      {"logged on, automatic", {false, true, true, false, true, 4}, false, 1, P::kLoggedOnAuto, -1},
      {"logged on, thumbnails without one",
       {false, true, true, false, true, -1},
       true,
       1,
       P::kLoggedOnAuto,
       -1},
      {"logged on with a thumbnail",
       {false, true, true, false, false, 4},
       true,
       1,
       P::kThumbnail,
       4},
      {"key held but not connected",
       {false, false, true, true, false, 4},
       true,
       2,
       P::kPingOnlyManual,
       -1},
      {"logging on", {true, false, false, false, true, -1}, false, 2, P::kLoggingOn, -1},
      {"logging on again while logged on",
       {true, true, true, false, false, 4},
       true,
       1,
       P::kLoggingOn,
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // ComputeEntryStatus works only from the state and the thumbnails switch, so no record is
    // needed here.
    const EntryStatusView view = ComputeEntryStatus(c.state, c.thumbnails);
    EXPECT_EQ(view.listGroup, c.listGroup);
    EXPECT_EQ(view.picture, c.picture);
    EXPECT_EQ(view.thumbnailIndex, c.thumbnailIndex);
  }
}

// EntryStateOf reads FLoggin, Connected, FPing, the AutoLogin setting and FAvatarIndex. loggedIn
// stays false because nothing on this record sets it.
TEST(EntryStatusTest, TheStateOfARecord) {
  TQRVConnection record(nullptr);
  record.FLoggin = true;
  record.Connected = true;
  record.FPing = true;
  record.Edit([&](ConnectionSettings& settings) { settings.AutoLogin = true; });
  record.FAvatarIndex = 7;
  const EntryState state = EntryStateOf(record);
  EXPECT_TRUE(state.logging);
  EXPECT_TRUE(state.connected);
  EXPECT_FALSE(state.loggedIn);
  EXPECT_TRUE(state.ping);
  EXPECT_TRUE(state.autoLogin);
  EXPECT_EQ(state.avatarIndex, 7);
}

TEST(EntryStatusTest, OutdatedServers) {
  struct Case {
    bool inited;
    int version;
    int beta;
    bool outdated;
  };
  // A server counts as outdated only once logon has filled in its version: below 4120, or 4120
  // with a negative beta. An uninitialised version is never outdated, even if its number is low.
  const Case cases[] = {
      {true, 4119, 9, true},  {true, 4120, 0, false},  {true, 4120, -1, true},
      {true, 4121, 0, false}, {false, 1000, 0, false}, {true, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + "." + std::to_string(c.beta));
    EXPECT_EQ(IsOutdatedServer(c.inited, c.version, c.beta), c.outdated);
  }
  TQRVConnection record(nullptr);
  // The record overload checks the same rule against FVersion, which is not yet set on a new
  // record.
  EXPECT_FALSE(IsOutdatedServer(record));  // no logon yet
  record.FVersion.Set({4100, 3, 1});
  // 4100 is below 4120, so the record's server is outdated.
  EXPECT_TRUE(IsOutdatedServer(record));
  record.FVersion.Set({4120, 0, 1});
  EXPECT_FALSE(IsOutdatedServer(record));
}

}  // namespace
}  // namespace qrv
