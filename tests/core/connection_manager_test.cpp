// The connection manager: the fixture of an existing address book, round trips, the file of
// earlier versions, append and replace, the look-ups and the group tree, deleting under a
// running session, the events, and every way a file could otherwise lose what the user had.
#include "core/addressbook/connection_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "core/addressbook/address_book_format.h"
#include "core/addressbook/password_cipher.h"
#include "core/addressbook/uid.h"
#include "core/addressbook/xml_file.h"
#include "stored_fields.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;

// The IDs of the two groups and two entries in the fixture file. kHeadOffice is the top-level
// group and kBranch sits under it. kBueroId is the internal ID of the first entry. kGatewayId is
// the internal ID of the second entry, and the first entry's cascade host points at it.
constexpr const char* kHeadOffice = "{6F1C2A3B-4D5E-4F60-8172-839A4B5C6D7E}";
constexpr const char* kBranch = "{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}";
constexpr const char* kBueroId = "{11111111-2222-4333-8444-555555555555}";
constexpr const char* kGatewayId = "{9B8A7C6D-5E4F-4A3B-9C2D-1E0F2A3B4C5D}";
constexpr const char* kBuero = "B\xC3\xBCro Server";  // "Büro Server"

// Falls back to a path relative to the working directory when the environment variable is unset,
// so runs from another folder need the variable.
fs::path Fixture() {
  const char* data = std::getenv("QUORVANE_TEST_DATA");
  return fs::path(data != nullptr ? data : "tests/data") / "addressbook" / "connections_3.4.xml";
}

// The "map" child of the address book file at path, as one line of text.
std::string MapOf(const fs::path& path) {
  pugi::xml_document document;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function returning a value; on
  // failure the test is marked failed and the printed map is whatever the document holds.
  EXPECT_TRUE(LoadXmlFile(path, document, kMaxAddressBookFileSize));
  std::ostringstream text;
  // Printing raw puts the whole subtree on one line, so two maps compare by content and not by the
  // indentation a printer would add.
  document.document_element().child("map").print(text, "", pugi::format_raw);
  return text.str();
}

// Keeps list order, so comparisons against a vector also check the order of the entries.
std::vector<std::string> Captions(const std::vector<std::shared_ptr<TQRVConnection>>& records) {
  std::vector<std::string> captions;
  for (const auto& record : records)
    captions.push_back(record->Settings()->Caption);
  return captions;
}

// Group IDs in list order, compared whole so that order matters here too.
std::vector<std::string> GroupIds(const std::vector<std::shared_ptr<TQRVGroup>>& groups) {
  std::vector<std::string> ids;
  for (const auto& group : groups)
    ids.push_back(group->FGroupId);
  return ids;
}

// Each test gets a fresh temporary folder and a log capture. Every manager built through BookPath
// works on a file no other test sees.
class ConnectionManagerTest : public ::testing::Test {
 protected:
  // The file name of the current address book; a second manager on the same path stands for a
  // second console sharing the file.
  fs::path BookPath() const { return temp_.Path() / "connections_3.4.xml"; }
  void PutFixture(const fs::path& path) const {
    // Overwriting lets the merge test put the fixture back on each pass of its loop.
    fs::copy_file(Fixture(), path, fs::copy_options::overwrite_existing);
  }
  // Each call builds a new manager on BookPath and loads it. EXPECT keeps the test running, so a
  // failed load still returns a manager for the checks that follow.
  std::unique_ptr<TQRVConnectionManager> LoadedManager() const {
    auto manager = std::make_unique<TQRVConnectionManager>(BookPath());
    const AddressBookResult loaded = manager->LoadConnections();
    EXPECT_EQ(loaded.status, AddressBookStatus::kLoaded) << loaded.description;
    return manager;
  }
  // Entries get a loopback host so they look complete. An empty groupId puts the entry at the top
  // level.
  static std::shared_ptr<TQRVConnection> AddEntry(TQRVConnectionManager& manager,
                                                  const std::string& caption,
                                                  const std::string& groupId = "") {
    auto record = manager.NewConnection();
    record->Edit([&](ConnectionSettings& settings) {
      settings.Caption = caption;
      settings.PeerHost = "127.0.0.2";
      settings.FParentGroupId = groupId;
    });
    manager.AddConnection(record);
    return record;
  }
  // The caption is derived from the ID, for example "group G1", which keeps captions unique in the
  // tests.
  static std::shared_ptr<TQRVGroup> AddGroup(TQRVConnectionManager& manager, const std::string& id,
                                             const std::string& parent) {
    auto group = TQRVGroup::Create();
    group->FGroupId = id;
    group->FParentGroupId = parent;
    group->FCaption = "group " + id;
    manager.AddGroup(group);
    return group;
  }

  // Declared before log_, so the folder outlives the log capture when members are destroyed in
  // reverse order.
  testing::TempFolder temp_;
  testing::LogCapture log_;
};

// --- The fixture: an address book as an earlier console wrote it (UTF-16LE with a BOM, CRLF
// line ends and indentation, every element, two groups and a network map).

TEST_F(ConnectionManagerTest, TheFixtureLoadsWithEveryField) {
  // The fixture is copied first, so the load and any save work on a copy and never touch the file
  // in the data folder.
  PutFixture(BookPath());
  const auto manager = LoadedManager();

  const auto groups = manager->Groups();
  // Groups come back in file order: the parent is listed before the child that refers to it.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->FGroupId, kHeadOffice);
  EXPECT_EQ(groups[0]->FParentGroupId, "");
  EXPECT_EQ(groups[0]->FCaption, "Head office");
  EXPECT_EQ(groups[1]->FGroupId, kBranch);
  EXPECT_EQ(groups[1]->FParentGroupId, kHeadOffice);
  EXPECT_EQ(groups[1]->FCaption, "Branch & Lab");

  const auto records = manager->Connections();
  ASSERT_EQ(records.size(), 2u);
  // The first entry in the file is the one in the Branch group, with every element filled in.
  const TQRVConnection& buero = *records[0];
  EXPECT_EQ(buero.Settings()->FParentGroupId, kBranch);
  EXPECT_EQ(buero.Settings()->Caption, kBuero);
  // For this entry the peer IP read from the file equals the configured host.
  EXPECT_EQ(buero.PeerIP(), "127.0.0.10");
  EXPECT_EQ(buero.Settings()->PeerHost, "127.0.0.10");
  EXPECT_EQ(buero.Settings()->FPort, 5655);
  EXPECT_EQ(buero.Settings()->RenderMode, 3);
  EXPECT_EQ(buero.Settings()->CPUUsage, 2);
  EXPECT_EQ(buero.Settings()->ColorDepth, 6);
  EXPECT_EQ(buero.GetPassword(), "S3cret!");
  EXPECT_FALSE(buero.Settings()->FAdvMouseScroll);
  EXPECT_FALSE(buero.Settings()->ConstProportions);
  EXPECT_TRUE(buero.Settings()->SavePassword);
  EXPECT_TRUE(buero.Settings()->AutoLogin);
  EXPECT_EQ(buero.Settings()->Flags(), 98u);  // 106 without bit 8
  EXPECT_EQ(buero.Settings()->FChacheMode, 1);
  EXPECT_EQ(buero.Settings()->FLocalCursorMode, 2);
  EXPECT_EQ(buero.Settings()->FRemoteCursorMode, 1);
  EXPECT_TRUE(buero.Settings()->UseCascadeConnect());
  EXPECT_EQ(buero.Settings()->FCascadeHost, kGatewayId);
  EXPECT_EQ(buero.FInternalID, kBueroId);
  // The quotes around a login name containing a space are kept as part of the list text.
  EXPECT_EQ(buero.Settings()->FLoginList, "administrator,\"Jane Doe\"");
  EXPECT_EQ(buero.Settings()->FDomainList, "WORKGROUP,CORP");
  // The blank-screen text is split into one string per line, and non-ASCII characters survive as
  // UTF-8.
  EXPECT_EQ(buero.Settings()->FBlankScreenList,
            (std::vector<std::string>{"Bitte warten", "Wartung l\xC3\xA4uft"}));
  EXPECT_EQ(buero.Settings()->FFPS, 20);
  EXPECT_TRUE(buero.Settings()->FAllowCallback);
  EXPECT_EQ(buero.MAC(), "00155D0A1B2C");
  EXPECT_TRUE(buero.Settings()->FLockOnDisconnect);
  EXPECT_EQ(buero.Settings()->FDisplayIndex, 1);
  EXPECT_TRUE(buero.Settings()->FDisableDnD);
  EXPECT_EQ(buero.Settings()->FWindowWidth, 1280);
  EXPECT_EQ(buero.Settings()->FWindowHeight, 800);
  EXPECT_EQ(buero.Settings()->FWindowLeft, 40);
  EXPECT_EQ(buero.Settings()->FWindowTop, 30);
  EXPECT_EQ(buero.Settings()->FRdpUser, "jane");
  EXPECT_EQ(buero.Settings()->FRdpPassword, "rdp-Pa55");
  EXPECT_TRUE(buero.Settings()->FRdpSavePassword);
  EXPECT_EQ(buero.Settings()->FRdpScreenWidth, 1920);
  EXPECT_EQ(buero.Settings()->FRdpScreenHeight, 1080);
  EXPECT_EQ(buero.Settings()->FRdpColorMode, 32);
  EXPECT_TRUE(buero.Settings()->FRdpFullScreen);
  EXPECT_TRUE(buero.Settings()->FRdpThemes);
  EXPECT_TRUE(buero.Settings()->FRdpAllowAnimation);
  EXPECT_TRUE(buero.Settings()->FRdpBitmapCaching);
  EXPECT_TRUE(buero.Settings()->FRdpDesktopBackground);
  EXPECT_TRUE(buero.Settings()->FRdpShowWindowContent);
  EXPECT_EQ(buero.Settings()->FRdpPort, 3390);
  EXPECT_TRUE(buero.Settings()->FRdpStretch);
  // Live state starts as "not checked", with a connection ID of this run.
  EXPECT_FALSE(buero.Connected);
  EXPECT_FALSE(buero.LogedIn);
  // Connection IDs are made fresh on each load, while internal IDs come from the file.
  EXPECT_TRUE(IsUID(buero.FConnectionID));

  const TQRVConnection& gateway = *records[1];
  EXPECT_EQ(gateway.Settings()->Caption, "Gateway");
  EXPECT_EQ(gateway.Settings()->FParentGroupId, kHeadOffice);
  EXPECT_EQ(gateway.Settings()->FPort, 5650);        // stored as 0: the default port
  EXPECT_EQ(gateway.Settings()->FDisplayIndex, -1);  // an older entry without the element
  EXPECT_EQ(gateway.GetPassword(), "");              // the encrypted empty password
  EXPECT_EQ(gateway.PeerIP(), "");
  EXPECT_TRUE(gateway.Settings()->FBlankScreenList.empty());
  EXPECT_FALSE(gateway.Settings()->UseCascadeConnect());
  // Two records never share a connection ID, even within one load.
  EXPECT_NE(gateway.FConnectionID, buero.FConnectionID);
}

TEST_F(ConnectionManagerTest, TheFixtureRoundTripsWithItsMap) {
  PutFixture(BookPath());
  // Checking that the map holds known text keeps the later equality check from passing on two
  // empty maps.
  const std::string mapBefore = MapOf(BookPath());
  ASSERT_NE(mapBefore.find("Floor 2"), std::string::npos);
  std::vector<std::string> before;
  {
    const auto manager = LoadedManager();
    for (const auto& record : manager->Connections())
      before.push_back(testing::StoredFields(*record));
    const AddressBookResult saved = manager->SaveConnections();
    ASSERT_EQ(saved.status, AddressBookStatus::kSaved) << saved.description;
    EXPECT_EQ(saved.connectionCount, 2u);
    EXPECT_EQ(saved.groupCount, 2u);
  }
  const std::string bytes = testing::ReadFileBytes(BookPath());
  // FF FE is the UTF-16LE byte order mark, kept from the earlier format.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // The mask drops the non-permission bits, so the check demands exactly owner read and write.
  EXPECT_EQ(fs::status(BookPath()).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  // The root, its version and the order of its children are kept; the map is unchanged.
  pugi::xml_document saved;
  ASSERT_TRUE(LoadXmlFile(BookPath(), saved, kMaxAddressBookFileSize));
  // The saved root carries the current format version, not the one the fixture was read with.
  EXPECT_STREQ(saved.document_element().attribute("version").value(), "4120");
  std::vector<std::string> children;
  for (const auto child : saved.document_element().children())
    children.emplace_back(child.name());
  EXPECT_EQ(children, (std::vector<std::string>{"groups", "connections", "map"}));
  EXPECT_EQ(MapOf(BookPath()), mapBefore);

  const auto again = LoadedManager();
  std::vector<std::string> after;
  for (const auto& record : again->Connections())
    after.push_back(testing::StoredFields(*record));
  // The reloaded records hold the same persisted fields as before the save, so nothing was dropped
  // or altered.
  EXPECT_EQ(after, before);
  EXPECT_EQ(GroupIds(again->Groups()), (std::vector<std::string>{kHeadOffice, kBranch}));
}

TEST_F(ConnectionManagerTest, TheFileOfEarlierVersionsIsReadWhenTheNewOneIsMissing) {
  // The older file name. BookPath itself does not exist at this point.
  const fs::path oldFile = temp_.Path() / "connections_3.xml";
  PutFixture(oldFile);
  const std::string oldBytes = testing::ReadFileBytes(oldFile);
  {
    // The manager is built on the new name, yet loads the two entries from the older file.
    const auto manager = LoadedManager();
    EXPECT_EQ(manager->Connections().size(), 2u);
    AddEntry(*manager, "new");
    ASSERT_TRUE(manager->SaveConnections());
  }
  // Saving writes the new name, with the old file's network map; the old file stays as it
  // was.
  EXPECT_EQ(testing::ReadFileBytes(oldFile), oldBytes);
  EXPECT_EQ(MapOf(BookPath()), MapOf(oldFile));
  EXPECT_EQ(Captions(LoadedManager()->Connections()),
            (std::vector<std::string>{kBuero, "Gateway", "new"}));
  // Once the new file exists, the old one is no longer read.
  {
    const auto manager = LoadedManager();
    // Removes "new", the entry appended last, and saves back to the new file name.
    manager->DeleteConnection(manager->Connections().back()->FConnectionID);
    ASSERT_TRUE(manager->SaveConnections());
  }
  EXPECT_EQ(LoadedManager()->Connections().size(), 2u);
}

TEST_F(ConnectionManagerTest, NoFileAtAllIsAnEmptyAddressBook) {
  // No file is put in place, so the load has nothing to read.
  TQRVConnectionManager manager(BookPath());
  const AddressBookResult loaded = manager.LoadConnections();
  EXPECT_EQ(loaded.status, AddressBookStatus::kMissing);
  EXPECT_TRUE(manager.Connections().empty());
  // Loading a missing book creates no file and no folder entry.
  EXPECT_EQ(testing::FolderEntries(temp_.Path()), std::vector<std::string>{});
  ASSERT_TRUE(manager.SaveConnections());
  // The exact bytes of an empty book: a declaration, the versioned root, empty groups and
  // connections, no map, and a closing CRLF. All of it is encoded the way the helper builds
  // UTF-16LE files.
  EXPECT_EQ(testing::ReadFileBytes(BookPath()),
            testing::Utf16LeFile("<?xml version=\"1.0\" encoding=\"UTF-16\"?><address_book "
                                 "version=\"4120\"><groups/><connections/></address_book>\r\n"));
}

TEST_F(ConnectionManagerTest, AppendingTheSameFileTwiceDoublesEveryEntry) {
  TQRVConnectionManager manager(BookPath());
  // The second argument true appends the file's entries to what is listed.
  ASSERT_TRUE(manager.LoadConnectionsFromFile(Fixture(), true));
  ASSERT_TRUE(manager.LoadConnectionsFromFile(Fixture(), true));
  const auto records = manager.Connections();
  ASSERT_EQ(records.size(), 4u);
  // Groups are doubled as well; the four include two pairs with the same ID.
  EXPECT_EQ(manager.Groups().size(), 4u);
  EXPECT_EQ(Captions(records), (std::vector<std::string>{kBuero, "Gateway", kBuero, "Gateway"}));
  std::set<std::string> connectionIds;
  for (const auto& record : records)
    connectionIds.insert(record->FConnectionID);
  EXPECT_EQ(connectionIds.size(), 4u);  // nothing is matched: every record is new
  // The two copies of an entry share the internal ID taken from the file, unlike their connection
  // IDs.
  EXPECT_EQ(records[0]->FInternalID, records[2]->FInternalID);

  // Replacing instead of appending leaves only the file's entries.
  ASSERT_TRUE(manager.LoadConnectionsFromFile(Fixture(), false));
  EXPECT_EQ(manager.Connections().size(), 2u);
  EXPECT_EQ(manager.Groups().size(), 2u);
}

TEST_F(ConnectionManagerTest, APasswordNotToBeSavedIsForgottenWhenSaving) {
  TQRVConnectionManager manager(BookPath());
  const auto kept = AddEntry(manager, "kept");
  // Only this entry asks for its password to be saved. AddEntry leaves the other at the setting a
  // new record starts with.
  kept->Edit([&](ConnectionSettings& settings) { settings.SavePassword = true; });
  kept->SetPassword("keep me");
  const auto forgotten = AddEntry(manager, "forgotten");
  forgotten->SetPassword("forget me");
  ASSERT_TRUE(manager.SaveConnections());

  // Saving clears the unsaved password in memory too, not only in the file.
  EXPECT_EQ(kept->GetPassword(), "keep me");
  EXPECT_EQ(forgotten->GetPassword(), "");
  // After saving, the forgotten entry's stored field holds the encrypted empty password, the same
  // text written to its Pwd element.
  EXPECT_EQ(forgotten->Settings()->FPassword, "fJ8YObT4rFg=");
  pugi::xml_document document;
  ASSERT_TRUE(LoadXmlFile(BookPath(), document, kMaxAddressBookFileSize));
  const auto connections = document.document_element().child("connections");
  // Entries are written in the order they were added, so the first child is "kept" and the last is
  // "forgotten".
  EXPECT_STREQ(connections.first_child().child_value("Pwd"), kept->Settings()->FPassword.c_str());
  EXPECT_STREQ(connections.last_child().child_value("Pwd"), "fJ8YObT4rFg=");
}

// --- Groups

// The tree used below:  top-level entry e0; G1 { e1, G2 { e2 } }; G3 {}.
class GroupTreeTest : public ConnectionManagerTest {
 protected:
  void SetUp() override {
    AddEntry(manager_, "e0");
    AddGroup(manager_, "G1", "");
    AddGroup(manager_, "G2", "G1");
    AddGroup(manager_, "G3", "");
    AddEntry(manager_, "e1", "G1");
    AddEntry(manager_, "e2", "G2");
  }
  // The base fixture's members are built before this one, so temp_ already exists when BookPath is
  // called here.
  TQRVConnectionManager manager_{BookPath()};
};

TEST_F(GroupTreeTest, ANonEmptyGroupIsDeletedOnlyWithItsContents) {
  // Without the flag, a group holding an entry or a subgroup is refused and nothing changes.
  EXPECT_FALSE(manager_.DeleteGroup("G1", false));
  EXPECT_EQ(GroupIds(manager_.Groups()), (std::vector<std::string>{"G1", "G2", "G3"}));
  EXPECT_EQ(manager_.Connections().size(), 3u);

  // With the flag the whole subtree goes: G1, its subgroup G2, and the entries e1 and e2.
  EXPECT_TRUE(manager_.DeleteGroup("G1", true));
  EXPECT_EQ(GroupIds(manager_.Groups()), (std::vector<std::string>{"G3"}));
  EXPECT_EQ(Captions(manager_.Connections()), (std::vector<std::string>{"e0"}));
}

TEST_F(GroupTreeTest, EmptyUnknownAndTopLevelGroups) {
  EXPECT_TRUE(manager_.DeleteGroup("G3", false));  // empty: no flag needed
  // An unknown ID counts as success, since there is nothing left to delete.
  EXPECT_TRUE(manager_.DeleteGroup("{no such group}", false));
  // The top level is not a group: nothing may be deleted through it.
  EXPECT_FALSE(manager_.DeleteGroup("", true));
  // Whitespace is trimmed first, so blanks name the top level too and are refused.
  EXPECT_FALSE(manager_.DeleteGroup("  ", true));
  // Only G3 was removed; the refused and unknown deletions left G1, G2 and all three entries in
  // place.
  EXPECT_EQ(GroupIds(manager_.Groups()), (std::vector<std::string>{"G1", "G2"}));
  EXPECT_EQ(manager_.Connections().size(), 3u);
}

// IsChildGroup(current, target) is true when target is current or lies below it. It follows parent
// IDs upward from the target until it meets current or the top level.
TEST_F(GroupTreeTest, IsChildGroupWalksUpFromTheTarget) {
  struct Case {
    const char* current;
    const char* target;
    bool expected;
  };
  // Traces: G2's parent is G1, so {G1, G2} holds; G1 climbs to the top level without meeting G2,
  // so {G2, G1} does not. Every walk ends at the top level, so "" is above all groups, while the
  // top level lies below no group. An unknown target has no parent and only matches itself: {G9,
  // G9} holds, {G1, G9} does not.
  const Case cases[] = {
      {"G1", "G2", true}, {"G1", "G1", true},  {"G2", "G1", false}, {"G3", "G2", false},
      {"", "G2", true},   {"G1", "G9", false}, {"G9", "G9", true},  {"G2", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " / " + c.target);
    EXPECT_EQ(manager_.IsChildGroup(c.current, c.target), c.expected);
  }
}

TEST_F(GroupTreeTest, ListsAndLookUps) {
  // Only direct children are listed: e1 and e2 lie under G1, so the top level holds just e0.
  EXPECT_EQ(Captions(manager_.GetConnectionList("")), (std::vector<std::string>{"e0"}));
  EXPECT_EQ(Captions(manager_.GetConnectionList("G1")), (std::vector<std::string>{"e1"}));
  EXPECT_TRUE(manager_.GetConnectionList(" G1").empty());  // exact
  // Group lists are direct children too, in the order the groups were added.
  EXPECT_EQ(GroupIds(manager_.GetGroupList("")), (std::vector<std::string>{"G1", "G3"}));
  EXPECT_EQ(GroupIds(manager_.GetGroupList("G1")), (std::vector<std::string>{"G2"}));
  EXPECT_EQ(manager_.GetGroupById(" G2 ")->FGroupId, "G2");  // trimmed
  EXPECT_EQ(manager_.GetGroupById("G9"), nullptr);
  // A group counts as having sub-items if it holds an entry or a subgroup; G3 holds neither.
  EXPECT_TRUE(manager_.HasGroupSubItems("G1"));
  EXPECT_TRUE(manager_.HasGroupSubItems("G2"));
  EXPECT_FALSE(manager_.HasGroupSubItems("G3"));
}

TEST_F(ConnectionManagerTest, GroupsThatFormALoopEndTheWalks) {
  // A damaged or hand-edited file can make two groups each other's parent.
  TQRVConnectionManager manager(BookPath());
  // Each group names the other as its parent, so walking up from either never reaches the top
  // level.
  AddGroup(manager, "A", "B");
  AddGroup(manager, "B", "A");
  AddEntry(manager, "in A", "A");
  // C is not in the loop, so the walk must stop after going round it instead of spinning forever.
  EXPECT_FALSE(manager.IsChildGroup("C", "A"));
  EXPECT_TRUE(manager.IsChildGroup("B", "A"));
  // Deleting A with its contents also takes B, which sits below A, and the entry in A.
  EXPECT_TRUE(manager.DeleteGroup("A", true));
  EXPECT_TRUE(manager.Groups().empty());
  EXPECT_TRUE(manager.Connections().empty());
}

// --- Entries

TEST_F(ConnectionManagerTest, LookUpsByIdentityAndCaption) {
  TQRVConnectionManager manager(BookPath());
  // Mixed case and surrounding spaces, so the lookups below show that caption matching ignores
  // both.
  const auto first = AddEntry(manager, "  B\xC3\x9CRO server ");  // "BÜRO server"
  const auto second = AddEntry(manager, kBuero);
  const auto other = AddEntry(manager, "Other");
  // Both entries match; the single-result lookup returns the first in list order.
  EXPECT_EQ(manager.ConnectionByCaption(kBuero), first);
  EXPECT_EQ(manager.ConnectionByCaption("b\xC3\xBCro SERVER"), first);
  // The plural lookup returns every match, in list order.
  EXPECT_EQ(manager.ConnectionsByCaption(kBuero),
            (std::vector<std::shared_ptr<TQRVConnection>>{first, second}));
  // One differing character is enough to find nothing.
  EXPECT_EQ(manager.ConnectionByCaption("Bxro Server"), nullptr);
  EXPECT_EQ(manager.ConnectionById(other->FConnectionID), other);
  EXPECT_EQ(manager.ConnectionById(" " + other->FConnectionID), nullptr);  // exact
  EXPECT_EQ(manager.ConnectionByInternalID(second->FInternalID), second);
  EXPECT_EQ(manager.FindByInternalId(second->FInternalID), second);
  // An internal-ID lookup never matches a connection ID.
  EXPECT_EQ(manager.ConnectionByInternalID(second->FConnectionID), nullptr);
}

TEST_F(ConnectionManagerTest, DeleteConnectionTrimsAndSearchesFromTheEnd) {
  TQRVConnectionManager manager(BookPath());
  const auto first = AddEntry(manager, "first");
  const auto second = AddEntry(manager, "second");
  second->FConnectionID = first->FConnectionID + "  ";  // the same ID after trimming
  // The record is already listed, so this call leaves the list unchanged.
  manager.AddConnection(first);                         // no record is listed twice
  // The argument is trimmed. The search starts at the end, so it hits second, whose ID trims to
  // the same text, and first stays listed.
  EXPECT_TRUE(manager.DeleteConnection(" " + first->FConnectionID));
  EXPECT_EQ(Captions(manager.Connections()), (std::vector<std::string>{"first"}));
  // Deleting an ID that is not listed reports failure.
  EXPECT_FALSE(manager.DeleteConnection("{not listed}"));
}

TEST_F(ConnectionManagerTest, ADeletedEntryStaysValidForTheSessionsHoldingIt) {
  TQRVConnectionManager manager(BookPath());
  const auto record = AddEntry(manager, "busy");
  // Marks the record as in use by a session.
  record->Connected = true;
  std::atomic<bool> deleted{false};
  std::atomic<int> reads{0};
  // A session thread that keeps reading its record while the main thread deletes it.
  std::thread session([held = manager.ConnectionByCaption("busy"), &deleted, &reads] {
    // The loop ends only after the deletion and after at least 100 reads returned an empty peer
    // IP, so reads continue while the delete runs.
    while (!deleted || reads < 100) {
      // The scoped lock is passed to PeerIP, so each read happens under the record's own lock.
      const auto lock = held->ScopedLock();
      reads += held->PeerIP(lock).empty() ? 1 : 0;
    }
  });
  const std::string internalId = record->FInternalID;
  EXPECT_TRUE(manager.DeleteConnection(record->FConnectionID));
  deleted = true;
  session.join();
  // Once deleted, the record can no longer be found through the manager.
  EXPECT_EQ(manager.ConnectionByInternalID(internalId), nullptr);
  // The record no longer reports to the manager it left.
  int redraws = 0;
  // The handler is installed after the deletion, so a call here could only come from the detached
  // record.
  manager.OnEntryChanged = [&](const auto&) { ++redraws; };
  EXPECT_TRUE(record->LogOff());
  EXPECT_EQ(redraws, 0);
}

TEST_F(ConnectionManagerTest, RecordsInTheAddressBookReachTheRecordServices) {
  // Records which services each record called, by caption, so the test can see whether a call got
  // through.
  class CountingServices final : public IRecordServices {
   public:
    bool TryLogin(TQRVConnection& record, const LogonRequest&) override {
      logons.push_back(record.Settings()->Caption);
      return true;
    }
    bool SendWakeOnLan(TQRVConnection& record) override {
      wakes.push_back(record.Settings()->Caption);
      return true;
    }
    std::vector<std::string> logons;
    std::vector<std::string> wakes;
  } services;

  PutFixture(BookPath());
  const auto manager = LoadedManager();
  manager->SetRecordServices(&services);           // records loaded before
  const auto added = AddEntry(*manager, "added");  // and records added after
  // The login goes through the services set after the load, so records that were already listed
  // got them too.
  EXPECT_TRUE(manager->ConnectionByInternalID(kBueroId)->TryLogin(
      qrv::LogonRequest().NeedLogon(true).NextAction(qrv::Mode::kFullControl).AllowInteract(true)));
  EXPECT_TRUE(added->SendWakeOnLan());
  EXPECT_EQ(services.logons, std::vector<std::string>{kBuero});
  EXPECT_EQ(services.wakes, std::vector<std::string>{"added"});

  // A record that left the address book no longer reaches them.
  manager->DeleteConnection(added->FConnectionID);
  // After deletion the record has lost the services: the login fails and the counter stays at one.
  EXPECT_FALSE(added->TryLogin(
      qrv::LogonRequest().NeedLogon(true).NextAction(qrv::Mode::kFullControl).AllowInteract(true)));
  EXPECT_EQ(services.logons.size(), 1u);
  // A record made but never added does not reach the services either.
  EXPECT_FALSE(manager->NewConnection()->SendWakeOnLan());
  EXPECT_EQ(services.wakes.size(), 1u);
}

TEST_F(ConnectionManagerTest, LookUpsFromOtherThreadsWhileTheListsChange) {
  TQRVConnectionManager manager(BookPath());
  const auto target = AddEntry(manager, "target");
  std::atomic<bool> stop{false};
  std::vector<std::thread> routers;
  for (int i = 0; i < 2; ++i) {
    // Two readers look records and groups up in a loop while the main thread changes both lists.
    routers.emplace_back([&] {
      while (!stop) {
        const auto found = manager.FindByInternalId(target->FInternalID);
        if (found) {
          // The lookup may miss while the lists change, but a hit must be the unchanged target
          // record.
          EXPECT_EQ(found->Settings()->Caption, "target");
        }
        // No group is ever called just "G", so this only exercises the group lookup under
        // concurrent change.
        static_cast<void>(manager.GetGroupById("G"));
      }
    });
  }
  // Each round adds and removes one entry and one group, 200 times, while the readers run.
  for (int i = 0; i < 200; ++i) {
    const auto record = AddEntry(manager, "churn " + std::to_string(i));
    AddGroup(manager, "G" + std::to_string(i), "");
    manager.DeleteConnection(record->FConnectionID);
    manager.DeleteGroup("G" + std::to_string(i), true);
  }
  stop = true;
  for (auto& router : routers)
    router.join();
  // After all the churn, only the target remains.
  EXPECT_EQ(Captions(manager.Connections()), (std::vector<std::string>{"target"}));
}

TEST_F(ConnectionManagerTest, EventsTellTheWindowsWhatChanged) {
  TQRVConnectionManager manager(BookPath());
  int listChanges = 0;
  std::vector<std::string> redrawn;
  std::vector<bool> outdated;
  manager.OnListChanged = [&] { ++listChanges; };
  manager.OnEntryChanged = [&](const auto& record) {
    redrawn.push_back(record->Settings()->Caption);
  };
  manager.FOnExistsOutdatedServers = [&](bool any) { outdated.push_back(any); };

  const auto current = AddEntry(manager, "current");
  const auto old = AddEntry(manager, "old server");
  // Each added entry raised exactly one list change.
  EXPECT_EQ(listChanges, 2);
  // A server version below the current one counts as outdated.
  old->FVersion.Set({4000, 0, 1});
  old->Connected = true;
  EXPECT_TRUE(old->LogOff());  // a record asks for its own redraw
  current->FVersion.Set({4120, 0, 1});
  current->LogedIn = true;
  EXPECT_TRUE(current->LogOff());
  // Redraws arrive in the order the records logged off.
  EXPECT_EQ(redrawn, (std::vector<std::string>{"old server", "current"}));
  // Both redraws report an outdated server, because "old server" is still listed during each.
  EXPECT_EQ(outdated, (std::vector<bool>{true, true}));

  manager.SetCurrentGroupId("elsewhere");  // the outdated server is not listed there
  manager.UpdateConnectionView(current);
  // Only servers in the current group count, and "elsewhere" holds none.
  EXPECT_EQ(outdated.back(), false);

  // Deleting a listed entry raises one list change.
  manager.DeleteConnection(old->FConnectionID);
  EXPECT_EQ(listChanges, 3);
  ASSERT_TRUE(manager.SaveConnections());
  EXPECT_EQ(listChanges, 3);  // nothing was taken over
  ASSERT_TRUE(manager.LoadConnections());
  // A load replaces the lists and raises one list change.
  EXPECT_EQ(listChanges, 4);
}

// --- Nothing the user has is lost

TEST_F(ConnectionManagerTest, ADamagedAddressBookAtStartIsKeptAside) {
  // A truncated document that cannot be parsed.
  const std::string damaged = testing::Utf16LeFile("<?xml version=\"1.0\"?><address_book ver");
  testing::WriteFileBytes(BookPath(), damaged);
  TQRVConnectionManager manager(BookPath());
  const AddressBookResult loaded = manager.LoadConnections();
  EXPECT_EQ(loaded.status, AddressBookStatus::kDamaged);
  // The message names the full path of the book.
  EXPECT_EQ(UnableToOpenFileMessage(BookPath()), "Unable to open file " + BookPath().string());
  // A damaged book is moved aside rather than overwritten; keptAs names where it went.
  ASSERT_FALSE(loaded.keptAs.empty()) << loaded.description;
  EXPECT_EQ(testing::ReadFileBytes(loaded.keptAs), damaged);
  // The original name is free afterwards, because the file was moved, not copied.
  EXPECT_FALSE(fs::exists(BookPath()));
  // The description tells the user where the kept file is.
  EXPECT_NE(loaded.description.find(loaded.keptAs.string()), std::string::npos);

  // Whatever is saved next cannot touch the kept file.
  AddEntry(manager, "after");
  ASSERT_TRUE(manager.SaveConnections());
  EXPECT_EQ(testing::ReadFileBytes(loaded.keptAs), damaged);
  // Two entries: the kept damaged file and the new book.
  EXPECT_EQ(testing::FolderEntries(temp_.Path()).size(), 2u);
}

TEST_F(ConnectionManagerTest, AnAddressBookOfAnotherKindAtStartIsKeptAsideToo) {
  for (const char* root : {"<address_book version=\"3000\">", "<address_book>", "<options>"}) {
    SCOPED_TRACE(root);
    // Takes the root element's name from the tag. For "<address_book version=\"3000\">" the first
    // space is at 13, so substr(1, 12) gives "address_book"; for "<options>" the '>' is at 8,
    // giving "options".
    const std::string name = std::string(root).substr(1, std::string(root).find_first_of(" >") - 1);
    const std::string bytes =
        testing::Utf16LeFile(std::string(root) +
                             "<connections><connection><Caption>old</Caption></connection>"
                             "</connections></" +
                             name + ">");
    testing::WriteFileBytes(BookPath(), bytes);
    TQRVConnectionManager manager(BookPath());
    const AddressBookResult loaded = manager.LoadConnections();
    // A failed load converts to false.
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(manager.Connections().empty());
    ASSERT_FALSE(loaded.keptAs.empty()) << loaded.description;
    EXPECT_EQ(testing::ReadFileBytes(loaded.keptAs), bytes);
    // The next save writes an address book this console can read again.
    AddEntry(manager, "mine");
    ASSERT_TRUE(manager.SaveConnections());
    // The newly saved book loads again with only the entry added after the load.
    EXPECT_EQ(Captions(LoadedManager()->Connections()), std::vector<std::string>{"mine"});
    // The kept file is removed so each pass starts with an empty folder.
    fs::remove(loaded.keptAs);
  }
}

TEST_F(ConnectionManagerTest, AnUnreadableAddressBookIsLeftWhereItIs) {
  // A directory at the book's path exists, but cannot be opened as a file.
  fs::create_directory(BookPath());  // cannot be read as a file
  TQRVConnectionManager manager(BookPath());
  const AddressBookResult loaded = manager.LoadConnections();
  EXPECT_EQ(loaded.status, AddressBookStatus::kUnreadable);
  // An unreadable path is not moved aside, unlike a damaged file.
  EXPECT_TRUE(loaded.keptAs.empty());
  EXPECT_TRUE(fs::is_directory(BookPath()));
  const AddressBookResult saved = manager.SaveConnections();
  // Saving refuses with the same status and does not replace the directory.
  EXPECT_EQ(saved.status, AddressBookStatus::kUnreadable);
  EXPECT_TRUE(fs::is_directory(BookPath()));
}

struct BadImportCase {
  const char* what;
  // An empty string stands for no file at all; 613 removes any import file left by the previous
  // case.
  std::string bytes;  // empty: no file at all
  AddressBookStatus status;
};

TEST_F(ConnectionManagerTest, ABadImportOrMergeLeavesTheAddressBookAsItWas) {
  const BadImportCase cases[] = {
      {"missing file", "", AddressBookStatus::kMissing},
      {"damaged file", testing::Utf16LeFile("<address_book version=\"4120\"><groups>"),
       AddressBookStatus::kDamaged},
      {"not XML", "PK\x03\x04 a zip file", AddressBookStatus::kDamaged},
      {"older version",
       testing::Utf16LeFile("<address_book version=\"3000\"><connections><connection/>"
                            "</connections></address_book>"),
       AddressBookStatus::kTooOld},
      {"no version", testing::Utf16LeFile("<address_book><connections/></address_book>"),
       AddressBookStatus::kTooOld},
      {"another file", testing::Utf16LeFile("<options version=\"4120\"/>"),
       AddressBookStatus::kNotAnAddressBook},
  };
  PutFixture(BookPath());
  const std::string bookBytes = testing::ReadFileBytes(BookPath());
  const auto manager = LoadedManager();
  const auto records = manager->Connections();
  const auto groups = manager->Groups();
  const fs::path import = temp_.Path() / "import.xml";
  // Each bad file is tried both as a replacing import and as an appending merge.
  for (const auto& c : cases) {
    for (const bool append : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (append ? ", merge" : ", import"));
      fs::remove(import);
      if (!c.bytes.empty()) testing::WriteFileBytes(import, c.bytes);
      int listChanges = 0;
      manager->OnListChanged = [&] { ++listChanges; };
      const AddressBookResult result = manager->LoadConnectionsFromFile(import, append);
      EXPECT_EQ(result.status, c.status) << result.description;
      EXPECT_FALSE(result.description.empty());
      // The lists hold the very same records and groups as before, compared pointer by pointer.
      EXPECT_EQ(manager->Connections(), records);
      EXPECT_EQ(manager->Groups(), groups);
      // No list-change event fires, so windows are not redrawn for a failed import.
      EXPECT_EQ(listChanges, 0);
      // The book on disk is untouched by a failed import.
      EXPECT_EQ(testing::ReadFileBytes(BookPath()), bookBytes);
      if (!c.bytes.empty()) {
        // The source file is only read, never moved aside the way a damaged book is.
        EXPECT_EQ(testing::ReadFileBytes(import), c.bytes);
      }
    }
  }
}

TEST_F(ConnectionManagerTest, SavingKeepsWhatAnotherConsoleAddedMeanwhile) {
  PutFixture(BookPath());
  // Two managers on the same file stand for two consoles sharing one address book.
  const auto mine = LoadedManager();
  const auto theirs = LoadedManager();

  // The other console adds a group with an entry and saves first.
  AddGroup(*theirs, "{THEIR-GROUP}", "");
  AddEntry(*theirs, "theirs", "{THEIR-GROUP}");
  ASSERT_TRUE(theirs->SaveConnections());

  // This console deleted an entry and added its own, and saves after it.
  const auto gateway = mine->ConnectionByInternalID(kGatewayId);
  ASSERT_TRUE(mine->DeleteConnection(gateway->FConnectionID));
  AddEntry(*mine, "mine");
  int listChanges = 0;
  mine->OnListChanged = [&] { ++listChanges; };
  const AddressBookResult saved = mine->SaveConnections();
  ASSERT_TRUE(saved) << saved.description;
  // The other console's entry and group were not known at load time, so they are taken over from
  // the file.
  EXPECT_EQ(saved.takenOverConnections, 1u);
  EXPECT_EQ(saved.takenOverGroups, 1u);
  // Taking over entries raises one list change, so this console's window shows them.
  EXPECT_EQ(listChanges, 1);
  // This console's own entries come first, and entries taken over from the file are appended.
  EXPECT_EQ(Captions(mine->Connections()), (std::vector<std::string>{kBuero, "mine", "theirs"}));
  EXPECT_EQ(Captions(LoadedManager()->Connections()),
            (std::vector<std::string>{kBuero, "mine", "theirs"}));
  EXPECT_EQ(GroupIds(LoadedManager()->Groups()),
            (std::vector<std::string>{kHeadOffice, kBranch, "{THEIR-GROUP}"}));

  // The other console still lists the deleted entry, unchanged: its next save takes over
  // the deletion and the addition instead of writing the entry back.
  const AddressBookResult again = theirs->SaveConnections();
  ASSERT_TRUE(again) << again.description;
  EXPECT_EQ(again.removedConnections, 1u);
  EXPECT_EQ(again.takenOverConnections, 1u);
  EXPECT_EQ(theirs->ConnectionByInternalID(kGatewayId), nullptr);
  EXPECT_EQ(Captions(LoadedManager()->Connections()),
            (std::vector<std::string>{kBuero, "theirs", "mine"}));
}

// Both consoles load the fixture, each changes it, the other saves first and this one
// second: what the merge makes of each pair of changes.
TEST_F(ConnectionManagerTest, SavingMergesWhatBothConsolesChanged) {
  using Change = std::function<void(TQRVConnectionManager&)>;
  // Each change is a closure applied to one manager; rename edits an entry's caption through Edit.
  const auto rename = [](const char* internalId, std::string caption) -> Change {
    return [=](TQRVConnectionManager& manager) {
      const auto record = manager.ConnectionByInternalID(internalId);
      record->Edit([&](ConnectionSettings& settings) { settings.Caption = caption; });
    };
  };
  const auto remove = [](const char* internalId) -> Change {
    return [=](TQRVConnectionManager& manager) {
      ASSERT_TRUE(
          manager.DeleteConnection(manager.ConnectionByInternalID(internalId)->FConnectionID));
    };
  };
  // Group captions are set directly on the field, with no Edit wrapper.
  const auto renameGroup = [](const char* groupId, std::string caption) -> Change {
    return
        [=](TQRVConnectionManager& manager) { manager.GetGroupById(groupId)->FCaption = caption; };
  };
  const Change nothing = [](TQRVConnectionManager&) {};
  // The caption a conflict copy gets when the other side's caption is "theirs".
  const std::string copy = TQRVConnectionManager::DefaultConflictCaption("theirs");

  struct Case {
    const char* what;
    Change mine;
    Change theirs;
    std::vector<std::string> captions;  // this console's entries after its save
    std::vector<std::string> groups;    // its groups' captions
    // Each count is the sum of the entry and group counters from the save result.
    std::size_t takenOver, updated, removed, copies;
  };
  const std::vector<std::string> fixtureGroups{"Head office", "Branch & Lab"};
  // Rules traced below: an edit here beats a deletion there. An edit on both sides keeps this side
  // and adds their version as a copy, unless both made the same edit. A deletion here loses to an
  // edit there, which comes back as taken over. A subtree deleted there counts four removals: two
  // groups and two entries.
  const std::vector<Case> cases{
      {"edited there only",
       nothing,
       rename(kGatewayId, "theirs"),
       {kBuero, "theirs"},
       fixtureGroups,
       0,
       1,
       0,
       0},
      {"deleted there only", nothing, remove(kGatewayId), {kBuero}, fixtureGroups, 0, 0, 1, 0},
      {"edited here, deleted there",
       rename(kGatewayId, "mine"),
       remove(kGatewayId),
       {kBuero, "mine"},
       fixtureGroups,
       0,
       0,
       0,
       0},
      {"edited on both sides",
       rename(kGatewayId, "mine"),
       rename(kGatewayId, "theirs"),
       {kBuero, "mine", copy},
       fixtureGroups,
       0,
       0,
       0,
       1},
      {"the same edit on both sides",
       rename(kGatewayId, "same"),
       rename(kGatewayId, "same"),
       {kBuero, "same"},
       fixtureGroups,
       0,
       0,
       0,
       0},
      {"deleted here, edited there",
       remove(kGatewayId),
       rename(kGatewayId, "theirs"),
       {kBuero, "theirs"},
       fixtureGroups,
       1,
       0,
       0,
       0},
      {"deleted here, another entry edited there",
       remove(kGatewayId),
       rename(kBueroId, "theirs"),
       {"theirs"},
       fixtureGroups,
       0,
       1,
       0,
       0},
      {"edited here, another entry edited there",
       rename(kGatewayId, "mine"),
       rename(kBueroId, "theirs"),
       {"theirs", "mine"},
       fixtureGroups,
       0,
       1,
       0,
       0},
      {"a group renamed there",
       nothing,
       renameGroup(kBranch, "Branch 2"),
       {kBuero, "Gateway"},
       {"Head office", "Branch 2"},
       0,
       1,
       0,
       0},
      {"a group renamed on both sides",
       renameGroup(kBranch, "mine"),
       renameGroup(kBranch, "theirs"),
       {kBuero, "Gateway"},
       {"Head office", "mine"},
       0,
       0,
       0,
       0},
      {"a subtree deleted there",
       nothing,
       [](TQRVConnectionManager& manager) { ASSERT_TRUE(manager.DeleteGroup(kHeadOffice, true)); },
       {},
       {},
       0,
       0,
       4,
       0},
      {"a subtree deleted there, an entry in it edited here",
       rename(kBueroId, "mine"),
       [](TQRVConnectionManager& manager) { ASSERT_TRUE(manager.DeleteGroup(kHeadOffice, true)); },
       {"mine"},
       fixtureGroups,
       0,
       0,
       1,
       0},
      {"a group deleted here, an entry added to it there",
       [](TQRVConnectionManager& manager) { ASSERT_TRUE(manager.DeleteGroup(kBranch, true)); },
       [](TQRVConnectionManager& manager) { AddEntry(manager, "theirs", kBranch); },
       {"Gateway", "theirs"},
       fixtureGroups,
       2,
       0,
       0,
       0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    PutFixture(BookPath());
    const auto mine = LoadedManager();
    const auto theirs = LoadedManager();
    // Kept to check afterwards that the merge reused this record rather than replacing it.
    const auto gateway = mine->ConnectionByInternalID(kGatewayId);
    test.mine(*mine);
    test.theirs(*theirs);
    // The other console always saves first, so this console's save is the one that merges.
    ASSERT_TRUE(theirs->SaveConnections());
    const AddressBookResult saved = mine->SaveConnections();
    ASSERT_TRUE(saved) << saved.description;

    EXPECT_EQ(Captions(mine->Connections()), test.captions);
    std::vector<std::string> groups;
    for (const auto& group : mine->Groups())
      groups.push_back(group->FCaption);
    EXPECT_EQ(groups, test.groups);
    EXPECT_EQ(saved.takenOverConnections + saved.takenOverGroups, test.takenOver);
    EXPECT_EQ(saved.updatedConnections + saved.updatedGroups, test.updated);
    EXPECT_EQ(saved.removedConnections + saved.removedGroups, test.removed);
    EXPECT_EQ(saved.conflictCopies, test.copies);
    // The file holds what this console lists, and an entry edited there is the same record
    // (windows and sessions holding it see the edit).
    EXPECT_EQ(Captions(LoadedManager()->Connections()), test.captions);
    // Unless Gateway came back through a takeover, the listed record must be the same object as
    // before the save.
    if (const auto listed = mine->ConnectionByInternalID(kGatewayId);
        listed && test.takenOver == 0) {
      EXPECT_EQ(listed, gateway);
    }
  }
}

TEST_F(ConnectionManagerTest, TheCopyOfAnEntryChangedOnBothSidesIsAnEntryOfItsOwn) {
  PutFixture(BookPath());
  const auto mine = LoadedManager();
  // Replaces the default caption rule for conflict copies in this console.
  mine->FConflictCaption = [](const std::string& caption) { return caption + " (anderswo)"; };
  const auto theirs = LoadedManager();
  mine->ConnectionByInternalID(kGatewayId)->Edit([](ConnectionSettings& settings) {
    settings.PeerHost = "127.0.0.5";
  });
  theirs->ConnectionByInternalID(kGatewayId)->Edit([](ConnectionSettings& settings) {
    settings.PeerHost = "127.0.0.6";
  });
  ASSERT_TRUE(theirs->SaveConnections());
  ASSERT_TRUE(mine->SaveConnections());

  const auto reloaded = LoadedManager();
  ASSERT_EQ(reloaded->Connections().size(), 3u);
  // The entry keeps this console's edit under its internal ID.
  const auto kept = reloaded->ConnectionByInternalID(kGatewayId);
  EXPECT_EQ(kept->Settings()->PeerHost, "127.0.0.5");
  const auto copy = reloaded->Connections().back();
  // The copy is a new record, with its own internal and connection IDs, in the original's group.
  EXPECT_NE(copy->FInternalID, kGatewayId);
  EXPECT_NE(copy->FConnectionID, kept->FConnectionID);
  EXPECT_EQ(copy->Settings()->Caption, "Gateway (anderswo)");
  EXPECT_EQ(copy->Settings()->PeerHost, "127.0.0.6");
  EXPECT_EQ(copy->Settings()->FParentGroupId, kHeadOffice);

  // Saved again by either console, nothing is doubled again.
  const AddressBookResult again = theirs->SaveConnections();
  ASSERT_TRUE(again) << again.description;
  // The copy is an ordinary entry now, so a later save finds no conflict to copy again.
  EXPECT_EQ(again.conflictCopies, 0u);
  EXPECT_EQ(LoadedManager()->Connections().size(), 3u);
}

TEST_F(ConnectionManagerTest, SavingKeepsTheMapAsTheFileHasItNow) {
  PutFixture(BookPath());
  const auto manager = LoadedManager();
  // Saved twice without another writer: the map is carried over from the load.
  ASSERT_TRUE(manager->SaveConnections());
  ASSERT_TRUE(manager->SaveConnections());
  EXPECT_EQ(MapOf(BookPath()), MapOf(Fixture()));

  // Another program (the network map of another console) rewrites the map.
  pugi::xml_document document;
  ASSERT_TRUE(LoadXmlFile(BookPath(), document, kMaxAddressBookFileSize));
  // Edits the map through pugixml, as another program would, without the manager knowing.
  document.document_element().child("map").child("layers").child("layer").child("name").text().set(
      "Floor 3");
  SaveXmlFile(BookPath(), document);
  // The save reads the map as the file has it now, rather than the map remembered from the load.
  ASSERT_TRUE(manager->SaveConnections());
  EXPECT_NE(MapOf(BookPath()).find("Floor 3"), std::string::npos);

  // A file removed meanwhile comes back whole, map and all.
  const std::string map = MapOf(BookPath());
  // The file is gone, so the save writes it whole from what the manager holds, including the last
  // map it saw.
  fs::remove(BookPath());
  ASSERT_TRUE(manager->SaveConnections());
  EXPECT_EQ(MapOf(BookPath()), map);
  EXPECT_EQ(LoadedManager()->Connections().size(), 2u);
}

TEST_F(ConnectionManagerTest, AFileDamagedSinceLoadingIsKeptAsideWhenSaving) {
  PutFixture(BookPath());
  const auto manager = LoadedManager();
  // The file changes between load and save, as if another program had damaged it.
  testing::WriteFileBytes(BookPath(), "garbage from a crashed editor");
  const AddressBookResult saved = manager->SaveConnections();
  ASSERT_TRUE(saved) << saved.description;
  // The save still succeeds, after moving the damaged file aside.
  ASSERT_FALSE(saved.keptAs.empty());
  EXPECT_EQ(testing::ReadFileBytes(saved.keptAs), "garbage from a crashed editor");
  EXPECT_EQ(LoadedManager()->Connections().size(), 2u);
}

TEST_F(ConnectionManagerTest, ExportWritesAnotherFileOwnerOnlyAndLeavesTheAddressBook) {
  PutFixture(BookPath());
  const std::string bookBytes = testing::ReadFileBytes(BookPath());
  const auto manager = LoadedManager();
  // An existing file at the export path keeps its map; its entries are replaced, none of
  // them taken over.
  const fs::path exported = temp_.Path() / "export.xml";
  // An existing book sits at the export path, so its map must be kept.
  PutFixture(exported);
  // The deletion happens in memory only, so the book on disk still holds both entries.
  manager->DeleteConnection(manager->Connections().back()->FConnectionID);
  const AddressBookResult saved = manager->SaveConnectionsToFile(exported);
  ASSERT_TRUE(saved) << saved.description;
  // Export replaces the target's entries and takes none of them over.
  EXPECT_EQ(saved.takenOverConnections, 0u);
  EXPECT_EQ(fs::status(exported).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  // The book on disk is byte for byte as it was, although an entry was deleted in memory.
  EXPECT_EQ(testing::ReadFileBytes(BookPath()), bookBytes);
  EXPECT_EQ(MapOf(exported), MapOf(Fixture()));
  // A manager with an unrelated path reads the export back by a replacing import.
  TQRVConnectionManager reader(temp_.Path() / "other.xml");
  ASSERT_TRUE(reader.LoadConnectionsFromFile(exported, false));
  EXPECT_EQ(Captions(reader.Connections()), std::vector<std::string>{kBuero});
}

// Run with OpenSSL pointed at an empty module folder (see CMakeLists.txt).
TEST(NoBlowfishTest, TheAddressBookKeepsSavedPasswordsItCannotRead) {
  // The test only has meaning when the cipher cannot be loaded, so it is skipped otherwise.
  if (PasswordCipher("KEV-7").Available()) GTEST_SKIP() << "Blowfish is available";
  testing::TempFolder temp;
  const fs::path book = temp.Path() / "connections_3.4.xml";
  fs::copy_file(Fixture(), book);
  testing::LogCapture log;
  TQRVConnectionManager manager(book);
  // Without the cipher the manager holds none.
  EXPECT_EQ(manager.Cipher(), nullptr);
  ASSERT_TRUE(manager.LoadConnections());
  ASSERT_TRUE(manager.SaveConnections());
  EXPECT_EQ(log.CountContaining("legacy provider"), 1) << log.All();  // once, not per entry
  TQRVConnectionManager again(book);
  ASSERT_TRUE(again.LoadConnections());
  // The encrypted password is written back exactly as read, even though it cannot be decrypted.
  EXPECT_EQ(again.ConnectionByInternalID(kBueroId)->Settings()->FPassword, "2WQ5SuZIxdg=");
}

TEST_F(ConnectionManagerTest, TheSecurityLevelAcceptsServersOfLevelsOneToThree) {
  TQRVConnectionManager manager(BookPath());
  // The manager's own level is 3.
  EXPECT_EQ(manager.SecurityLevel(), 3);
  for (const int level : {1, 2, 3})
    EXPECT_TRUE(manager.AcceptsSecurityLevel(level)) << level;
  // Levels outside 1 to 3, including zero and negatives, are refused.
  for (const int level : {0, 4, -1})
    EXPECT_FALSE(manager.AcceptsSecurityLevel(level)) << level;
}

}  // namespace
}  // namespace qrv
