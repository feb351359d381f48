// The upgrade session on an in-memory stream, against the steps of each action: what the
// console writes and which outcome flags the server's answers leave.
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

TEST_F(UpgradeThreadTest, InstallSendsEachFileAndTheEndMark) {
  const auto first = temp_.Write("dir/qrvserver.exe", "MZ-server");
  const auto second = temp_.Write("dir/h\xC3\xA9lp.txt", "help");
  auto thread = Thread({first.string(), second.string()}, UpgradeAction::kInstall);
  MemoryByteStream stream(Concat({Int(1), Int(1), Int(0)}));  // accepted, two acknowledgements
  thread->Converse(stream, key_, test::kTestConnectionId);
  EXPECT_FALSE(thread->FConnectionError);
  EXPECT_FALSE(thread->FWrongProtocol);
  EXPECT_EQ(thread->FFilesSent, 2u);

  MemoryByteStream written(stream.Output());
  EXPECT_EQ(ReceiveInteger(written), 7);
  EXPECT_EQ(ReceiveLine(written), test::kTestConnectionId);
  EXPECT_EQ(ReceiveInteger(written), 0) << "the action";
  EXPECT_EQ(ReceiveInteger(written), 1);
  EXPECT_EQ(DecryptedBlock(written), "qrvserver.exe") << "the name without its folder";
  EXPECT_EQ(DecryptedBlock(written), "MZ-server");
  EXPECT_EQ(ReceiveInteger(written), 1);
  EXPECT_EQ(DecryptedBlock(written), "h\xE9lp.txt") << "ANSI text";
  EXPECT_EQ(DecryptedBlock(written), "help");
  EXPECT_EQ(ReceiveInteger(written), 0) << "the end mark";
  EXPECT_EQ(written.UnreadInput(), 0u);
}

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

TEST_F(UpgradeThreadTest, StartStopAndARefusingServer) {
  struct Case {
    const char* what;
    UpgradeAction action;
    std::vector<std::uint8_t> input;
    bool connectionError;
    bool wrongProtocol;
    std::size_t written;  // bytes the console writes
  };
  const std::size_t opening = 4 + std::string(test::kTestConnectionId).size() + 2 + 4;
  const Case cases[] = {
      {"stop, confirmed with 0", UpgradeAction::kStop, Concat({Int(1), Int(0)}), false, false,
       opening},
      {"stop, answered otherwise", UpgradeAction::kStop, Concat({Int(1), Int(5)}), true, false,
       opening},
      {"start exchanges nothing more", UpgradeAction::kStart, Int(1), true, false, opening},
      {"a server that refuses code 7", UpgradeAction::kStop, Int(0), true, true, 4},
  };
  for (const Case& c : cases) {
    auto thread = Thread({}, c.action);
    MemoryByteStream stream(c.input);
    thread->Converse(stream, key_, test::kTestConnectionId);
    EXPECT_EQ(thread->FConnectionError, c.connectionError) << c.what;
    EXPECT_EQ(thread->FWrongProtocol, c.wrongProtocol) << c.what;
    EXPECT_EQ(stream.Output().size(), c.written) << c.what;
  }
}

}  // namespace
}  // namespace qrv
