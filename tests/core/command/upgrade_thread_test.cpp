// The upgrade session on an in-memory stream where the console stops early or the server
// answers unlike the server peer (the whole exchange of each action is checked against
// typed-in bytes in upgrade_transcript_test.cpp).
#include "core/session/upgrade_thread.h"

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "core/wire/block_cipher.h"
#include "core/wire/memory_byte_stream.h"
#include "core/wire/wire_units.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using test::Concat;
using test::Int;

class UpgradeThreadTest : public ::testing::Test {
 protected:
  std::unique_ptr<TUpgradeThread> Thread(std::vector<std::string> files, UpgradeAction action) {
    return std::make_unique<TUpgradeThread>(record_, std::move(files), static_cast<int>(action),
                                            route_);
  }
  // Reads an encrypted block the console wrote and decrypts it.
  std::string DecryptedBlock(MemoryByteStream& written) {
    ByteBuffer block;
    ReceiveBlock(written, block, 1 << 20);
    EXPECT_TRUE(DecryptBlock(key_, block));
    return block.ToString();
  }

  testing::TempFolder temp_;
  const SessionKeyHandle key_ = test::FixedAesKey();
  const ConnectionPtr record_ = test::RecordWithKey(key_);
  NoConnections lookup_;
  platform::AnsiCodePage codePage_;
  RouteEnvironment route_{lookup_, codePage_};
};

TEST_F(UpgradeThreadTest, AMissingFileStopsWithoutTheEndMark) {
  const auto present = temp_.Write("a.bin", "A");
  auto thread =
      Thread({present.string(), (temp_.Path() / "gone.bin").string()}, UpgradeAction::kUninstall);
  MemoryByteStream stream(Concat({Int(1), Int(1)}));
  thread->Converse(stream, key_, test::kTestConnectionId);
  EXPECT_TRUE(thread->FConnectionError);
  EXPECT_EQ(thread->FFilesSent, 1u);

  MemoryByteStream written(stream.Output());
  EXPECT_EQ(ReceiveInteger(written), 7);
  ReceiveLine(written);
  EXPECT_EQ(ReceiveInteger(written), 1) << "the action";
  EXPECT_EQ(ReceiveInteger(written), 1);
  DecryptedBlock(written);
  DecryptedBlock(written);
  EXPECT_EQ(written.UnreadInput(), 0u) << "nothing after the first file";
}

// An empty file encrypts to 16 bytes of padding under AES, but to no bytes at all under RC4,
// which the server cannot decrypt: under RC4 the upgrade ends before that file, with its reason.
TEST_F(UpgradeThreadTest, AnEmptyFileIsSentUnderAesAndEndsTheUpgradeUnderRc4) {
  const auto empty = temp_.Write("empty.cfg", "");
  for (const SessionCipher cipher : {SessionCipher::kAes256, SessionCipher::kRc4_40}) {
    const bool rc4 = cipher == SessionCipher::kRc4_40;
    SCOPED_TRACE(rc4 ? "RC4-40" : "AES-256");
    const SessionKeyHandle key = SessionKey::Generate(cipher);
    auto thread = Thread({empty.string()}, UpgradeAction::kInstall);
    MemoryByteStream stream(Concat({Int(1), Int(1)}));
    thread->Converse(stream, key, test::kTestConnectionId);
    EXPECT_EQ(thread->FConnectionError, rc4);
    EXPECT_EQ(thread->FFilesSent, rc4 ? 0u : 1u);
    EXPECT_EQ(thread->FErrorText.find("is empty") != std::string::npos, rc4) << thread->FErrorText;

    MemoryByteStream written(stream.Output());
    EXPECT_EQ(ReceiveInteger(written), 7);
    ReceiveLine(written);
    EXPECT_EQ(ReceiveInteger(written), 0) << "the action";
    if (rc4) {
      EXPECT_EQ(written.UnreadInput(), 0u) << "nothing for the empty file";
      continue;
    }
    EXPECT_EQ(ReceiveInteger(written), 1);
    ByteBuffer name;
    ReceiveBlock(written, name, 1 << 20);
    ByteBuffer content;
    ReceiveBlock(written, content, 1 << 20);
    EXPECT_EQ(content.Size(), 16u);
    EXPECT_TRUE(DecryptBlock(key, content));
    EXPECT_EQ(content.Size(), 0u);
    EXPECT_EQ(ReceiveInteger(written), 0) << "the end mark";
  }
}

TEST_F(UpgradeThreadTest, AStopAnsweredOtherwiseFails) {
  auto thread = Thread({}, UpgradeAction::kStop);
  MemoryByteStream stream(Concat({Int(1), Int(5)}));
  thread->Converse(stream, key_, test::kTestConnectionId);
  EXPECT_TRUE(thread->FConnectionError);
  EXPECT_FALSE(thread->FWrongProtocol);
}

}  // namespace
}  // namespace qrv
