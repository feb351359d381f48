// Connection and group records: defaults, the flags rule, option defaults, cascading, the
// saved password, settings published whole, the session snapshot and logging off.
#include "core/addressbook/connection.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/addressbook/group.h"
#include "core/addressbook/options_store.h"
#include "core/addressbook/password_cipher.h"
#include "core/addressbook/uid.h"
#include "core/wire/block_cipher.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

// Builds one cipher on first use and hands every caller the same shared instance, so all records
// in these tests encrypt with one key and the exact encrypted texts expected below stay fixed.
std::shared_ptr<const PasswordCipher> DefaultCipher() {
  static const auto cipher = std::make_shared<const PasswordCipher>("KEV-7");
  return cipher;
}

// Pins the values a record carries straight out of Create, before any option is applied, so a
// change to Create's defaults shows up here first.
TEST(ConnectionTest, CreatedRecordHasTheDefaultsOfANewEntry) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  EXPECT_EQ(record->Settings()->FDisplayIndex, -1);
  EXPECT_EQ(record->FAvatarIndex, -1);
  EXPECT_EQ(record->Settings()->FRdpPort, 3389);
  EXPECT_EQ(record->Settings()->FRdpScreenWidth, 800);
  EXPECT_EQ(record->Settings()->FRdpScreenHeight, 600);
  EXPECT_EQ(record->Settings()->FRdpColorMode, 16);
  // Streaming the ID after the check prints the offending value when IsUID rejects it.
  EXPECT_TRUE(IsUID(record->FInternalID)) << record->FInternalID;
  EXPECT_TRUE(IsUID(record->FConnectionID)) << record->FConnectionID;
  // Fields set from options are 0 until ResetDefaultOptions; the others follow the
  // options' built-in defaults.
  EXPECT_EQ(record->Settings()->FPort, 0);
  EXPECT_EQ(record->Settings()->RenderMode, 0);
  EXPECT_EQ(record->Settings()->Flags(), 0u);
  EXPECT_EQ(record->Settings()->FChacheMode, 0);
  EXPECT_EQ(record->Settings()->FFPS, 15);
  EXPECT_EQ(record->Settings()->CPUUsage, 1);
  EXPECT_EQ(record->Settings()->ColorDepth, 5);  // 16 bits
  EXPECT_TRUE(record->Settings()->ConstProportions);
  EXPECT_TRUE(record->Settings()->FAdvMouseScroll);
  EXPECT_FALSE(record->Settings()->FAllowCallback);
  EXPECT_FALSE(record->Settings()->FLockOnDisconnect);
  EXPECT_FALSE(record->Settings()->UseCascadeConnect());
  EXPECT_FALSE(record->Connected);
  EXPECT_FALSE(record->LogedIn);
  EXPECT_FALSE(record->FLoggin);
  EXPECT_EQ(record->SecretKey(), nullptr);
  EXPECT_EQ(record->PeerIP(), "");
  EXPECT_EQ(record->MAC(), "");
  EXPECT_EQ(record->NextAction, 0);
  EXPECT_EQ(record->IdleCount, 0);
  // The empty password's encrypted form (one block of padding), never an empty text.
  EXPECT_EQ(record->Settings()->FPassword, "fJ8YObT4rFg=");
  EXPECT_EQ(record->GetPassword(), "");
}

// Both IDs of every record go into one set, so a clash between an internal ID and a connection ID
// fails the insert just as a clash between two records does.
TEST(ConnectionTest, RecordsNeverShareIdentities) {
  std::set<std::string> ids;
  for (int i = 0; i < 100; ++i) {
    const auto record = TQRVConnection::Create(DefaultCipher());
    EXPECT_TRUE(ids.insert(record->FInternalID).second);
    EXPECT_TRUE(ids.insert(record->FConnectionID).second);
  }
}

// Value 1 is dropped whenever value 4 is set, and every other bit passes through: 5 becomes 4,
// 0x7F becomes 0x7E, while 1 alone, 4 alone and 0x41 are kept.
TEST(ConnectionTest, FlagsNeverHoldBlankScreenAndLayeredWindowsTogether) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {5, 4}, {7, 6},       {1, 1},       {4, 4},
      {0, 0}, {0x41, 0x41}, {0x7F, 0x7E}, {0xFFFFFFFFu, 0xFFFFFFFEu},
  };
  const auto record = TQRVConnection::Create(DefaultCipher());
  // One record serves every case, so each assignment must replace the previous flags rather than
  // add to them; the case 0 after 4 reading back 0 shows that.
  for (const auto& [assigned, stored] : cases) {
    SCOPED_TRACE(assigned);
    record->Edit([&](ConnectionSettings& settings) { settings.SetFlags(assigned); });
    EXPECT_EQ(record->Settings()->Flags(), stored);
  }
}

// Traced: 1, 4, 8, 15, 16 and 24 bits map to ordinals 1 to 6 in order, and any other count, such
// as 32, 0, -1 or 2, falls back to 4, the same ordinal as 15.
TEST(ConnectionTest, ColorDepthFromOptionBits) {
  const std::pair<int, int> cases[] = {{1, 1},  {4, 2},  {8, 3}, {15, 4}, {16, 5},
                                       {24, 6}, {32, 4}, {0, 4}, {-1, 4}, {2, 4}};
  for (const auto& [bits, ordinal] : cases) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(ColorDepthFromBits(bits), ordinal);
  }
}

// temp_ is declared before options_, so the folder exists when the store is built from its path
// and outlives the store on teardown; the store points at a "data" subfolder that starts out
// absent.
class ResetDefaultOptionsTest : public ::testing::Test {
 protected:
  testing::TempFolder temp_;
  testing::LogCapture log_;
  OptionsStore options_{temp_.Path() / "data"};
};

// With nothing written, every field set from options takes the built-in value; FPort goes from 0
// to 5650 and RenderMode from 0 to 1.
TEST_F(ResetDefaultOptionsTest, WithoutAnOptionsFileTheBuiltInDefaultsApply) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  record->ResetDefaultOptions(options_);
  EXPECT_EQ(record->Settings()->FPort, 5650);
  EXPECT_EQ(record->Settings()->RenderMode, 1);
  EXPECT_EQ(record->Settings()->CPUUsage, 1);
  EXPECT_EQ(record->Settings()->ColorDepth, 5);
  EXPECT_EQ(record->Settings()->FFPS, 15);
  EXPECT_EQ(record->Settings()->Flags(), 0u);
  EXPECT_TRUE(record->Settings()->FAdvMouseScroll);
  EXPECT_TRUE(record->Settings()->ConstProportions);
  EXPECT_FALSE(record->Settings()->FAllowCallback);
  EXPECT_FALSE(record->Settings()->FLockOnDisconnect);
  EXPECT_EQ(record->Settings()->FLocalCursorMode, 0);
  EXPECT_EQ(record->Settings()->FRemoteCursorMode, 0);
  EXPECT_EQ(record->Settings()->FChacheMode, 0);
  // Reading missing options must not create the data folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(temp_.Path() / "data"));
}

// Writes every option with a non-default value, so any field that ResetDefaultOptions skips shows
// up as a mismatch.
TEST_F(ResetDefaultOptionsTest, CopiesTheCurrentOptionsAndKeepsRemoteDesktopFields) {
  const std::pair<Option, OptionValue> stored[] = {
      {kOptPort, OptionValue(6000)},
      {kOptRenderViewMode, OptionValue(3)},
      {kOptCPUUsage, OptionValue(2)},
      {kOptColorFormat, OptionValue(8)},
      {kOptFPS, OptionValue(25)},
      {kOptAdvMouseSroll, OptionValue(false)},
      {kOptConstrainProportions, OptionValue(false)},
      {kOptFlags, OptionValue(5)},  // bits 1 and 4: SetFlags keeps 4
      {kOptCallbackAllow, OptionValue(true)},
      {kOptLockOnDisconnect, OptionValue(true)},
      {kOptLocalCursorMode, OptionValue(1)},
      {kOptRemoteCursorMode, OptionValue(2)},
      {kOptChacheMode, OptionValue(1)},
  };
  // ASSERT ends the test if a write fails, since the expectations below would then check built-in
  // defaults instead of stored ones.
  for (const auto& [option, value] : stored)
    ASSERT_TRUE(options_.WriteOption(option, value));

  const auto record = TQRVConnection::Create(DefaultCipher());
  // The RDP fields are changed first to prove that the reset leaves them alone.
  record->Edit([&](ConnectionSettings& settings) {
    settings.FRdpPort = 3390;
    settings.FRdpColorMode = 24;
    settings.FRdpUser = "admin";
  });
  record->ResetDefaultOptions(options_);
  EXPECT_EQ(record->Settings()->FPort, 6000);
  EXPECT_EQ(record->Settings()->RenderMode, 3);
  EXPECT_EQ(record->Settings()->CPUUsage, 2);
  // A stored colour format of 8 bits becomes ordinal 3 through the same table ColorDepthFromBits
  // uses.
  EXPECT_EQ(record->Settings()->ColorDepth, 3);
  EXPECT_EQ(record->Settings()->FFPS, 25);
  EXPECT_FALSE(record->Settings()->FAdvMouseScroll);
  EXPECT_FALSE(record->Settings()->ConstProportions);
  // The stored 5 holds bits 1 and 4, and the flags rule drops 1, leaving 4.
  EXPECT_EQ(record->Settings()->Flags(), 4u);
  EXPECT_TRUE(record->Settings()->FAllowCallback);
  EXPECT_TRUE(record->Settings()->FLockOnDisconnect);
  EXPECT_EQ(record->Settings()->FLocalCursorMode, 1);
  EXPECT_EQ(record->Settings()->FRemoteCursorMode, 2);
  EXPECT_EQ(record->Settings()->FChacheMode, 1);  // new entries take the default network usage mode
  EXPECT_EQ(record->Settings()->FRdpPort, 3390);
  EXPECT_EQ(record->Settings()->FRdpColorMode, 24);
  EXPECT_EQ(record->Settings()->FRdpUser, "admin");
  // Valid stored options are applied without logging anything.
  EXPECT_EQ(log_.Messages(), std::vector<std::string>{});
}

// Runs the bits-to-ordinal table through the options path; 15 and 32 both end at 4.
TEST_F(ResetDefaultOptionsTest, ColorFormatOptionMapsToColorDepth) {
  const std::pair<int, int> cases[] = {{15, 4}, {32, 4}, {24, 6}, {1, 1}};
  for (const auto& [bits, ordinal] : cases) {
    SCOPED_TRACE(bits);
    // Each pass overwrites the same option and uses a fresh record, so every case sees only its
    // own value.
    ASSERT_TRUE(options_.WriteOption(kOptColorFormat, OptionValue(bits)));
    const auto record = TQRVConnection::Create(DefaultCipher());
    record->ResetDefaultOptions(options_);
    EXPECT_EQ(record->Settings()->ColorDepth, ordinal);
  }
}

// Turning cascading off clears the host, and turning it back on does not restore it; a caller
// re-enabling cascading has to supply the host again.
TEST(ConnectionTest, SwitchingCascadingOffEmptiesTheHostForGood) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  record->Edit([&](ConnectionSettings& settings) {
    settings.FCascadeHost = "{1B4E28BA-2FA1-4D2E-883F-0016D3CCA427}";
    settings.SetUseCascadeConnect(true);
  });
  // While cascading stays on, the host set in the same edit is kept.
  EXPECT_EQ(record->Settings()->FCascadeHost, "{1B4E28BA-2FA1-4D2E-883F-0016D3CCA427}");
  record->Edit([&](ConnectionSettings& settings) { settings.SetUseCascadeConnect(false); });
  EXPECT_FALSE(record->Settings()->UseCascadeConnect());
  EXPECT_EQ(record->Settings()->FCascadeHost, "");
  record->Edit([&](ConnectionSettings& settings) { settings.SetUseCascadeConnect(true); });
  EXPECT_TRUE(record->Settings()->UseCascadeConnect());
  EXPECT_EQ(record->Settings()->FCascadeHost, "");
}

// Round-trips plain, empty, UTF-8 and spaced passwords, and checks that the stored form never
// contains the plain text.
TEST(ConnectionTest, PasswordIsKeptOnlyEncryptedAndRoundTrips) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  for (const char* password : {"secret", "", "p\xC3\xA4ssword with spaces", "12345678"}) {
    SCOPED_TRACE(password);
    record->SetPassword(password);
    EXPECT_EQ(record->GetPassword(), password);
    // Skipped for the empty password because find of an empty string always matches at position 0.
    if (*password != '\0') {
      EXPECT_EQ(record->Settings()->FPassword.find(password), std::string::npos);
    }
  }
  record->SetPassword("secret");
  // Expects one exact stored text, so encrypting the same password with the same cipher must give
  // the same text every time.
  EXPECT_EQ(record->Settings()->FPassword, "1YJixiKtNnA=");
}

// Any stored text this cipher cannot turn back into a password, empty or malformed included, reads
// as an empty password instead of an error.
TEST(ConnectionTest, PasswordSavedByAnotherBuildReadsAsEmpty) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  for (const char* stored : {"56mceitvpLw=", "", "garbage", "QUJD"}) {
    SCOPED_TRACE(stored);
    record->Edit([&](ConnectionSettings& settings) { settings.FPassword = stored; });
    EXPECT_EQ(record->GetPassword(), "");
  }
}

// With a null cipher the stored password stays empty, even right after Create, and the rejected
// password never reaches the log.
TEST(ConnectionTest, WithoutACipherNoPasswordIsStored) {
  testing::LogCapture log;
  const auto record = TQRVConnection::Create(nullptr);
  EXPECT_EQ(record->Settings()->FPassword, "");
  record->SetPassword("hunter2");
  EXPECT_EQ(record->Settings()->FPassword, "");
  EXPECT_EQ(record->GetPassword(), "");
  EXPECT_EQ(log.CountContaining("hunter2"), 0) << log.All();
}

// The plain accessors take the record's lock themselves; the overloads taking a HeldLock let a
// caller read and write several fields under one lock it already holds.
TEST(ConnectionTest, GuardedFieldsThroughTheirLockedAccessors) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  record->SetPeerIP("127.0.0.1");
  record->SetMAC("0016D3CCA427");
  const auto key = SessionKey::Generate(SessionCipher::kAes256);
  record->SetSecretKey(key);
  EXPECT_EQ(record->PeerIP(), "127.0.0.1");
  EXPECT_EQ(record->MAC(), "0016D3CCA427");
  EXPECT_EQ(record->SecretKey(), key);

  // A session thread copies several fields under one lock.
  {
    // The HeldLock returned here is the proof passed to the overloads; it releases the lock when
    // the block ends.
    const auto held = record->ScopedLock();
    EXPECT_EQ(record->SecretKey(held), key);
    EXPECT_EQ(record->PeerIP(held), "127.0.0.1");
    record->SetMAC(held, "001122334455");
  }
  EXPECT_EQ(record->MAC(), "001122334455");

  // The held-lock overloads refuse a lock that is not this record's, or not held.
  const auto other = TQRVConnection::Create(DefaultCipher());
  // The other record's lock is a temporary that is held only for this expression, yet it still has
  // to be refused because it belongs to another record.
  EXPECT_THROW(record->PeerIP(other->ScopedLock()), std::logic_error);
  // A lock of the right record that has been unlocked is refused as well, so the overloads check
  // ownership and not just identity.
  TQRVConnection::HeldLock released = record->ScopedLock();
  released.unlock();
  EXPECT_THROW(record->MAC(released), std::logic_error);
}

// Settings hands out a shared pointer to a const value; Edit builds a new value from the current
// one and publishes it, so a pointer already taken keeps seeing the old value.
TEST(ConnectionTest, PublishedSettingsNeverChangeUnderAReader) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  record->Edit([](ConnectionSettings& settings) {
    settings.Caption = "before";
    settings.PeerHost = "127.0.0.1";
  });
  const std::shared_ptr<const ConnectionSettings> taken = record->Settings();

  record->Edit([](ConnectionSettings& settings) { settings.Caption = "after"; });
  EXPECT_EQ(taken->Caption, "before") << "a value once taken is never written again";
  EXPECT_EQ(record->Settings()->Caption, "after");
  // Edit starts from the current value, so fields the function does not touch carry over.
  EXPECT_EQ(record->Settings()->PeerHost, "127.0.0.1") << "an edit keeps the other fields";

  // SetFlags on the standalone value already applies the flags rule before Publish, so the
  // published copy compares equal and holds only the layered-capture flag.
  ConnectionSettings replacement;
  replacement.Caption = "whole";
  replacement.SetFlags(kFlagBlankScreen | kFlagCaptureLayered);
  record->Publish(replacement);
  EXPECT_EQ(*record->Settings(), replacement);
  EXPECT_EQ(record->Settings()->Flags(), static_cast<std::uint32_t>(kFlagCaptureLayered))
      << "the flags rule holds on the value itself";
  EXPECT_EQ(taken->Caption, "before");
}

// The snapshot gathers the settings pointer, key, both IDs, peer IP and callback choice at one
// moment; later changes to the record leave it untouched.
TEST(ConnectionTest, TheSessionSnapshotIsOneMomentOfTheRecord) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  const auto key = SessionKey::Generate(SessionCipher::kAes256);
  record->SetSecretKey(key);
  record->SetPeerIP("127.0.0.9");
  record->FUseCallbackConnect = true;
  record->Edit([](ConnectionSettings& settings) { settings.PeerHost = "127.0.0.1"; });

  const SessionSnapshot snapshot = record->TakeSessionSnapshot();
  // The snapshot keeps its own key handle, so clearing the record's key does not clear it.
  record->SetSecretKey(nullptr);
  record->Edit([](ConnectionSettings& settings) { settings.PeerHost = "127.0.0.2"; });

  ASSERT_NE(snapshot.settings, nullptr);
  EXPECT_EQ(snapshot.settings->PeerHost, "127.0.0.1");
  EXPECT_EQ(snapshot.key, key);
  EXPECT_EQ(snapshot.connectionId, record->FConnectionID);
  EXPECT_EQ(snapshot.internalId, record->FInternalID);
  EXPECT_EQ(snapshot.peerIp, "127.0.0.9");
  EXPECT_TRUE(snapshot.useCallbackConnect);
}

// Two threads editing different fields at once (the callback decision remembering an address
// while the operator renames the entry): both edits survive, whatever their order.
TEST(ConnectionTest, EditsOnTwoThreadsBothSurvive) {
  // This passes only if each Edit starts from the value the previous one published; a lost update
  // shows up as fewer than 500 addresses or an older caption.
  constexpr int kEdits = 500;
  const auto record = TQRVConnection::Create(DefaultCipher());
  std::thread addresses([&] {
    for (int i = 0; i < kEdits; ++i) {
      record->Edit([i](ConnectionSettings& settings) {
        // i % 250 keeps the last part of each address between 0 and 249; repeated addresses are
        // fine because only the count is checked.
        settings.FCallbackAddresses.push_back("127.0.0." + std::to_string(i % 250));
      });
    }
  });
  // Counting from 1 to kEdits makes the last caption and port equal kEdits, which the checks below
  // rely on.
  for (int i = 1; i <= kEdits; ++i) {
    record->Edit([i](ConnectionSettings& settings) {
      settings.Caption = "entry " + std::to_string(i);
      settings.FPort = i;
    });
  }
  addresses.join();
  const auto settings = record->Settings();
  EXPECT_EQ(settings->FCallbackAddresses.size(), static_cast<std::size_t>(kEdits));
  EXPECT_EQ(settings->Caption, "entry " + std::to_string(kEdits));
  EXPECT_EQ(settings->FPort, kEdits);
}

// With neither Connected nor LogedIn set, LogOff returns false, requests no redraw and leaves the
// key in place and unrevoked.
TEST(ConnectionTest, LogOffWithoutALogonDoesNothing) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  const auto key = SessionKey::Generate(SessionCipher::kAes256);
  record->SetSecretKey(key);
  int redraws = 0;
  record->OnRedrawRequest = [&](const TQRVConnection&) { ++redraws; };
  EXPECT_FALSE(record->LogOff());
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(record->SecretKey(), key);
  EXPECT_FALSE(key->IsRevoked());
}

// Every state with at least one of Connected and LogedIn set counts as logged on: LogOff clears
// both flags and FPing, drops the key, requests exactly one redraw of this record and revokes the
// key.
TEST(ConnectionTest, LogOffRevokesTheKeyAndEndsEverySessionUsingIt) {
  const std::pair<bool, bool> states[] = {{true, true}, {true, false}, {false, true}};
  for (const auto& [connected, logedIn] : states) {
    SCOPED_TRACE(std::to_string(connected) + "/" + std::to_string(logedIn));
    const auto record = TQRVConnection::Create(DefaultCipher());
    record->SetSecretKey(SessionKey::Generate(SessionCipher::kAes256));
    record->Connected = connected;
    record->LogedIn = logedIn;
    record->FPing = true;
    int redraws = 0;
    record->OnRedrawRequest = [&](const TQRVConnection& redrawn) {
      EXPECT_EQ(&redrawn, record.get());
      ++redraws;
    };

    // A running session took its copy of the key when it started.
    const SessionKeyHandle sessionKey = record->SecretKey();
    ByteBuffer block(std::string_view("screen update"));
    ASSERT_TRUE(EncryptBlock(sessionKey, block));

    EXPECT_TRUE(record->LogOff());
    EXPECT_FALSE(record->Connected);
    EXPECT_FALSE(record->LogedIn);
    EXPECT_FALSE(record->FPing);
    EXPECT_EQ(record->SecretKey(), nullptr);
    EXPECT_EQ(redraws, 1);

    ByteBuffer next(std::string_view("next block"));
    // Encryption through the revoked key fails, which ends any session still holding it.
    EXPECT_FALSE(EncryptBlock(sessionKey, next));
    // Both flags are now false, so a second call counts as having nothing to log off.
    EXPECT_FALSE(record->LogOff());  // already logged off
  }
}

// LogonCipher is empty until a key is set and then keeps the cipher of the last key, through
// LogOff and through clearing the key.
TEST(ConnectionTest, TheLastLogonsCipherOutlivesItsKey) {
  const auto record = TQRVConnection::Create(DefaultCipher());
  EXPECT_EQ(record->LogonCipher(), std::nullopt);
  record->SetSecretKey(SessionKey::Generate(SessionCipher::kAes256));
  EXPECT_EQ(record->LogonCipher(), SessionCipher::kAes256);
  record->LogedIn = true;
  ASSERT_TRUE(record->LogOff());
  // Still tells what the last logon negotiated, for an entry shown as logged off.
  EXPECT_EQ(record->LogonCipher(), SessionCipher::kAes256);
  record->SetSecretKey(nullptr);
  EXPECT_EQ(record->LogonCipher(), SessionCipher::kAes256);
}

// The record revokes its key when destroyed, even though a handle outside the record still keeps
// the key object alive.
TEST(ConnectionTest, DestroyingARecordRevokesItsKey) {
  SessionKeyHandle sessionKey = SessionKey::Generate(SessionCipher::kAes256);
  {
    const auto record = TQRVConnection::Create(DefaultCipher());
    record->SetSecretKey(sessionKey);
  }
  ByteBuffer block(std::string_view("block"));
  EXPECT_FALSE(EncryptBlock(sessionKey, block));
}

// A record made by Create alone has no logon or Wake-on-LAN service: both calls fail, each logs
// one "not available" line, FLoggin stays false and the password is never logged.
TEST(ConnectionTest, LogonAndWakeOnLanNeedTheRecordServices) {
  testing::LogCapture log;
  const auto record = TQRVConnection::Create(DefaultCipher());
  record->Edit([&](ConnectionSettings& settings) { settings.Caption = "Reception"; });
  EXPECT_FALSE(record->TryLogin(qrv::LogonRequest()
                                    .NeedLogon(true)
                                    .NextAction(qrv::Mode::kFullControl)
                                    .AllowInteract(true)
                                    .Password("hunter2")
                                    .UseCustomPassword(true)));
  EXPECT_FALSE(record->FLoggin);
  EXPECT_FALSE(record->SendWakeOnLan());
  EXPECT_EQ(log.CountContaining("not available"), 2) << log.All();
  EXPECT_EQ(log.CountContaining("hunter2"), 0) << log.All();
}

// A new group has no parent and no caption, and each group gets its own ID.
TEST(GroupTest, NewGroupsAreTopLevelWithTheirOwnIds) {
  const auto first = TQRVGroup::Create();
  const auto second = TQRVGroup::Create();
  EXPECT_TRUE(IsUID(first->FGroupId)) << first->FGroupId;
  EXPECT_NE(first->FGroupId, second->FGroupId);
  EXPECT_EQ(first->FParentGroupId, "");
  EXPECT_EQ(first->FCaption, "");
}

// 38 characters are two braces, 32 hex digits and 4 dashes; index 15 is the first digit of the
// third group, which carries the version, and index 20 the first digit of the fourth group, which
// carries the variant.
TEST(GenerateUIDTest, BracedUpperCaseVersion4) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string uid = GenerateUID();
    ASSERT_EQ(uid.size(), 38u) << uid;
    EXPECT_TRUE(IsUID(uid)) << uid;
    EXPECT_EQ(uid[15], '4') << uid;                                          // version
    EXPECT_NE(std::string("89AB").find(uid[20]), std::string::npos) << uid;  // variant
    EXPECT_TRUE(seen.insert(uid).second) << uid;
  }
}

// Only the upper-case form with braces and dashes is accepted; the last bad case fails on 'G',
// which is not a hex digit.
TEST(GenerateUIDTest, RecognisesOnlyTheBracedForm) {
  const std::pair<const char*, bool> cases[] = {
      {"{1B4E28BA-2FA1-4D2E-883F-0016D3CCA427}", true},
      {"{1b4e28ba-2fa1-4d2e-883f-0016d3cca427}", false},  // lower case
      {"1B4E28BA-2FA1-4D2E-883F-0016D3CCA427", false},    // no braces
      {"{1B4E28BA2FA14D2E883F0016D3CCA427}", false},      // no dashes
      {"{1B4E28BA-2FA1-4D2E-883F-0016D3CCA42G}", false},
      {"", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(IsUID(text), expected);
  }
}

}  // namespace
}  // namespace qrv
