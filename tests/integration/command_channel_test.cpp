// The console's command processor and upgrade thread against an in-process server peer on
// loopback: many requests at once, the status check after a failure, stopping requests
// that wait, and an upgrade that stores its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/session/command_messages.h"
#include "core/session/command_processor.h"
#include "core/session/session_codes.h"
#include "core/session/upgrade_thread.h"
#include "core/tools/task_items.h"
#include "server/backend/synthetic_backend.h"
#include "server/peer_server.h"
#include "server/session_handlers.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class CommandChannelTest : public ::testing::Test {
 protected:
  static constexpr const char* kConnectionId = "{5E1F0000-0000-4000-8000-00000000C0DE}";

  // Creates the upgrade folder before any server exists, because StartServer points the server's
  // upgradeFolder at it. The record gets the loopback host, the connection ID and the key that the
  // server's logon registry is later bound to. The status-check hook asserts that it receives this
  // fixture's record and counts each call.
  CommandChannelTest() {
    fs::create_directory(temp_.Path() / "upgrade");
    record_->Edit([&](ConnectionSettings& settings) { settings.PeerHost = "127.0.0.1"; });
    record_->FConnectionID = kConnectionId;
    record_->SetSecretKey(key_);
    environment_.statusCheck = [this](TQRVConnection& record) {
      EXPECT_EQ(&record, record_.get());
      ++statusChecks_;
    };
  }
  // The processor was constructed with mainThread_, so it is destroyed first; the main thread is
  // shut down only after that.
  ~CommandChannelTest() override {
    processor_.reset();
    mainThread_.ShutDown();
  }

  // Port 0 lets the system choose a free port. Port() is read only after Start, and it is copied
  // into the record so that requests reach this server. Each fault string must be accepted by
  // options.faults.Add. The server binds kConnectionId to key_, so it can decrypt what the record
  // sends.
  void StartServer(const std::vector<std::string>& faults = {}) {
    server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.upgradeFolder = (temp_.Path() / "upgrade").string();
    for (const std::string& fault : faults)
      EXPECT_TRUE(options.faults.Add(fault)) << fault;
    server_ = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
    server::RegisterSessionHandlers(*server_);
    server_->Logons().Bind(kConnectionId, key_);
    server_->Start();
    record_->Edit([&](ConnectionSettings& settings) { settings.FPort = server_->Port(); });
  }

  // Creates the processor on first use, so it is built after the fixture's constructor has set up
  // environment_ and the record.
  TCommandProcessor& Processor() {
    if (!processor_) processor_ = std::make_unique<TCommandProcessor>(mainThread_, environment_);
    return *processor_;
  }

  // Sends and runs the main thread until the request has ended.
  CommandOutcome RunOne(const CommandRequest& request) {
    // outcome stays empty until the callback fires. If RunUntil gives up after 60 s, a default
    // CommandOutcome is returned alongside the failed expectation.
    std::optional<CommandOutcome> outcome;
    EXPECT_TRUE(Processor().Send(record_, request, [&](const CommandOutcome& o) { outcome = o; }));
    EXPECT_TRUE(mainThread_.RunUntil([&] { return outcome.has_value(); }, 60s));
    return outcome.value_or(CommandOutcome{});
  }

  testing::TempFolder temp_;
  QueuedMainThread mainThread_;
  qrv::NoConnections lookup_;
  platform::AnsiCodePage codePage_;
  CommandEnvironment environment_{RouteEnvironment{lookup_, codePage_}};
  const SessionKeyHandle key_ = SessionKey::Generate(SessionCipher::kAes256);
  const ConnectionPtr record_ = TQRVConnection::Create(nullptr);
  std::unique_ptr<server::PeerServer> server_;
  std::unique_ptr<TCommandProcessor> processor_;
  int statusChecks_ = 0;
};

// Subscribers are keyed by a number. The process-list one is limited to record_, and the
// keep-alive one is given nullptr. Each of the 24 rounds sends one request of each kind, for 48
// requests in all.
TEST_F(CommandChannelTest, ManyRequestsAtOnceAllReachTheirSubscribers) {
  StartServer();
  std::size_t processLists = 0, keepAlives = 0, ended = 0, failed = 0;
  const auto lists = Processor().Subscribe(9, record_.get(), [&](const CommandReply& reply) {
    EXPECT_EQ(reply.items, (std::vector<std::string>{"process"}));
    EXPECT_EQ(ReadProcessList(reply.payload, codePage_).size(), 5u);
    ++processLists;
  });
  const auto alive = Processor().Subscribe(5, nullptr, [&](const CommandReply&) { ++keepAlives; });
  constexpr std::size_t kEach = 24;
  for (std::size_t i = 0; i < kEach; ++i) {
    for (const auto& request : {WriteProcessListRequest(), WriteKeepAliveRequest()}) {
      ASSERT_TRUE(Processor().Send(record_, request, [&](const CommandOutcome& outcome) {
        ++ended;
        failed += outcome.error ? 1 : 0;
      }));
    }
  }
  // All 48 outcomes must arrive, and each reply must reach exactly one subscriber: 24 process
  // lists and 24 keep-alives. No request failed, so the status check never runs.
  ASSERT_TRUE(mainThread_.RunUntil([&] { return ended == 2 * kEach; }, 120s));
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(processLists, kEach);
  EXPECT_EQ(keepAlives, kEach);
  EXPECT_EQ(Processor().RunningCount(), 0u);
  EXPECT_EQ(statusChecks_, 0);
}

// A restart shutdown ends without error and without data. Killing 2480 returns the process list,
// which shrinks from 5 entries (as the previous test counts) to 4, with 2480 gone.
TEST_F(CommandChannelTest, RequestsWithoutAnswerAndTheirEffects) {
  StartServer();
  const CommandOutcome shutdown = RunOne(WriteShutdownRequest(ShutdownKind::kRestart));
  EXPECT_FALSE(shutdown.error);
  EXPECT_FALSE(shutdown.dataExists) << "the server answers -1";

  const CommandOutcome killed = RunOne(WriteKillProcessRequest(2480));
  ASSERT_TRUE(killed.reply);
  const auto processes = ReadProcessList(killed.reply->payload, codePage_);
  EXPECT_TRUE(std::none_of(processes.begin(), processes.end(),
                           [](const TProcessInfo& p) { return p.FProcessId == 2480; }));
  EXPECT_EQ(processes.size(), 4u);
}

// Each failed request runs the status check once. A refused connection on port 1 gives
// kConnectionFailed and check 1; a revoked key gives kCryptoError and check 2.
TEST_F(CommandChannelTest, AFailedRequestChecksTheRecord) {
  StartServer();
  record_->Edit(
      [&](ConnectionSettings& settings) { settings.FPort = 1; });  // nothing listens there
  const CommandOutcome refused = RunOne(WriteKeepAliveRequest());
  EXPECT_TRUE(refused.error);
  EXPECT_EQ(refused.errorKind, ErrorKind::kConnectionFailed);
  EXPECT_EQ(statusChecks_, 1);

  // A logoff while the request was made: the revoked key fails the request.
  record_->Edit([&](ConnectionSettings& settings) { settings.FPort = server_->Port(); });
  // The port is restored first, so the only thing that can fail the second request is the revoked
  // key.
  key_->Revoke();
  const CommandOutcome revoked = RunOne(WriteKeepAliveRequest());
  EXPECT_TRUE(revoked.error);
  EXPECT_EQ(revoked.errorKind, ErrorKind::kCryptoError);
  EXPECT_EQ(statusChecks_, 2);
}

// The stall fault keeps the server from answering, so all four keep-alives are still waiting when
// Stop is called. Stop leaves no running request at once. Draining the main thread runs no outcome
// callback. Once stopped, Send refuses new requests.
TEST_F(CommandChannelTest, StopEndsRequestsThatWaitAndReportsNothing) {
  StartServer({"session-code:stall:30000"});
  bool ended = false;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(Processor().Send(record_, WriteKeepAliveRequest(),
                                 [&](const CommandOutcome&) { ended = true; }));
  }
  Processor().Stop();
  EXPECT_EQ(Processor().RunningCount(), 0u);
  mainThread_.Drain();
  EXPECT_FALSE(ended);
  EXPECT_FALSE(Processor().Send(record_, WriteKeepAliveRequest()));
}

// A 70,000-byte file is sent with the install action. Its end is reported on the main thread, and
// the same bytes must then appear in the server's upgrade folder under the file's name.
TEST_F(CommandChannelTest, AnUpgradeStoresItsFiles) {
  StartServer();
  const fs::path file = temp_.Write("qrvserver.exe", std::string(70'000, 'q'));
  RouteEnvironment route{lookup_, codePage_};
  TUpgradeThread thread(record_, {file.string()}, static_cast<int>(UpgradeAction::kInstall), route);
  bool ended = false;
  thread.Start(mainThread_, [&](TUpgradeThread&) { ended = true; });
  ASSERT_TRUE(mainThread_.RunUntil([&] { return ended; }, 60s));
  EXPECT_FALSE(thread.FConnectionError) << thread.FErrorText;
  EXPECT_EQ(testing::ReadFileBytes(temp_.Path() / "upgrade/qrvserver.exe"),
            std::string(70'000, 'q'));
}

}  // namespace
}  // namespace qrv
