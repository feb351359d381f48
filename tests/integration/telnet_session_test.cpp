// The console session end to end on loopback: TTelnetThread of the core against the server
// peer's handler in process, with the synthetic interpreter. Output and lines, the account
// falling back, one notification waiting at a time, the hold on a console that does not read,
// a stop that never waits for a stalled server, and the faults.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/addressbook/connection_lookup.h"
#include "core/platform/ansi_code_page.h"
#include "core/session/session_codes.h"
#include "core/tools/telnet_thread.h"
#include "core/wire/main_thread.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/telnet/synthetic_shell.h"
#include "server/telnet/telnet_handler.h"
#include "server/telnet/utf8_stream_decoder.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TelnetSessionTest : public ::testing::Test {
 protected:
  static constexpr const char* kConnectionId = "{6F1D2A3B-0000-4000-8000-000000000009}";

  TelnetSessionTest() {
    connection_->Edit([&](ConnectionSettings& settings) { settings.PeerHost = "127.0.0.1"; });
    connection_->FConnectionID = kConnectionId;
    connection_->SetSecretKey(key_);
  }
  ~TelnetSessionTest() override {
    thread_.reset();
    mainThread_.ShutDown();
  }

  void StartServer(const std::vector<std::string>& faults = {}, const std::string& user = {}) {
    server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.shellUser = user;
    for (const std::string& fault : faults)
      EXPECT_TRUE(options.faults.Add(fault)) << fault;
    server_ = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
    server_->Register(static_cast<std::int32_t>(SessionCode::kTelnet),
                      std::make_unique<server::TelnetHandler>());
    server_->Logons().Bind(kConnectionId, key_);
    server_->Start();
    connection_->Edit([&](ConnectionSettings& settings) { settings.FPort = server_->Port(); });
  }

  TTelnetThread& StartThread(std::int32_t mode = 0) {
    thread_ = std::make_unique<TTelnetThread>(
        connection_, TelnetThreadEnvironment{RouteEnvironment{lookup_, codePage_}, mainThread_});
    thread_->SetOnOutput([this] {
      ++notifications_;
      output_ += thread_->TakeOutput();
    });
    thread_->SetOnTerminate([this] { ended_ = true; });
    thread_->SetMode(mode);
    thread_->Start();
    return *thread_;
  }

  // Runs the main thread until the output ends with `tail` (or the session ended).
  bool OutputEndsWith(const std::string& tail) {
    return mainThread_.RunUntil(
        [&] {
          return ended_ || (output_.size() >= tail.size() &&
                            output_.compare(output_.size() - tail.size(), tail.size(), tail) == 0);
        },
        20s);
  }
  bool Ended() {
    return mainThread_.RunUntil([&] { return ended_; }, 20s);
  }
  std::size_t Unread() {
    std::scoped_lock lock(thread_->Locker());
    return thread_->Shared().FOutputBuffer.size();
  }

  SessionKeyHandle key_ = SessionKey::Generate(SessionCipher::kAes256);
  std::shared_ptr<TQRVConnection> connection_ = TQRVConnection::Create(nullptr);
  QueuedMainThread mainThread_;
  NoConnections lookup_;
  platform::AnsiCodePage codePage_;
  std::unique_ptr<server::PeerServer> server_;
  std::unique_ptr<TTelnetThread> thread_;
  std::string output_;
  int notifications_ = 0;
  bool ended_ = false;
};

TEST_F(TelnetSessionTest, LinesGoOutAndTheInterpreterAnswersUntilItExits) {
  StartServer();
  TTelnetThread& thread = StartThread();
  ASSERT_TRUE(OutputEndsWith("C:\\>"));
  ASSERT_TRUE(thread.OfferInput("echo one"));
  ASSERT_TRUE(OutputEndsWith("one\r\nC:\\>"));
  ASSERT_TRUE(thread.OfferInput("exit"));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(thread.EndReason(), TelnetEnd::kServerClosed);
  EXPECT_EQ(output_, "C:\\>echo one\r\none\r\nC:\\>exit\r\n");
}

TEST_F(TelnetSessionTest, OnlyOneLineWaitsAtATime) {
  StartServer({"session-code:stall:2000"});
  TTelnetThread& thread = StartThread();
  EXPECT_TRUE(thread.OfferInput("first"));
  EXPECT_FALSE(thread.OfferInput("second"));
  EXPECT_TRUE(thread.InputPending());
}

TEST_F(TelnetSessionTest, ChangingTheAccountRestartsTheInterpreter) {
  StartServer({}, "alice");
  TTelnetThread& thread = StartThread();
  ASSERT_TRUE(OutputEndsWith("C:\\>"));
  thread.SetMode(1);
  ASSERT_TRUE(OutputEndsWith("C:\\>C:\\>"));  // the new interpreter's prompt
  ASSERT_TRUE(thread.OfferInput("whoami"));
  ASSERT_TRUE(OutputEndsWith("synthetic-pc\\alice\r\nC:\\>"));
  EXPECT_EQ(thread.Mode(), 1);
}

TEST_F(TelnetSessionTest, RefusedCurrentUserFallsBackToTheSystemAccount) {
  StartServer({"shell:refuse-user"});
  TTelnetThread& thread = StartThread(1);
  ASSERT_TRUE(OutputEndsWith("C:\\>"));
  EXPECT_EQ(thread.Mode(), 0);
  ASSERT_TRUE(thread.OfferInput("whoami"));
  ASSERT_TRUE(OutputEndsWith("nt authority\\system\r\nC:\\>"));
  thread.Stop();
  ASSERT_TRUE(Ended());
  EXPECT_TRUE(thread.UserRefused());
}

TEST_F(TelnetSessionTest, FaultsEndTheSessionWithTheirReason) {
  const struct {
    const char* fault;
    TelnetEnd end;
  } cases[] = {
      {"shell:refuse-all", TelnetEnd::kSystemRefused},
      {"shell:garbage", TelnetEnd::kDecryptFailed},
      {"shell:oversize", TelnetEnd::kOutputTooLong},
      {"session-code:cut", TelnetEnd::kServerClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    thread_.reset();
    ended_ = false;
    StartServer({c.fault});
    TTelnetThread& thread = StartThread();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(thread.EndReason(), c.end);
  }
}

TEST_F(TelnetSessionTest, StopNeverWaitsForAStalledServer) {
  StartServer({"session-code:stall:30000"});
  TTelnetThread& thread = StartThread();
  std::this_thread::sleep_for(100ms);  // the session is open and its first read blocks
  thread.Stop();
  thread.Join();  // returns at once: the connection was shut down under the read
  EXPECT_EQ(thread.EndReason(), TelnetEnd::kStopped);
}

TEST_F(TelnetSessionTest, OneNotificationWaitsWhileTheMainThreadIsBusy) {
  StartServer();
  thread_ = std::make_unique<TTelnetThread>(
      connection_, TelnetThreadEnvironment{RouteEnvironment{lookup_, codePage_}, mainThread_});
  int calls = 0;
  thread_->SetOnOutput([&] { ++calls; });
  thread_->Start();
  ASSERT_TRUE(thread_->OfferInput("burst 2"));
  // The main thread runs nothing while 2 MiB arrive in many rounds.
  const auto deadline = Clock::now() + 20s;
  while (Unread() < 2 * 1024 * 1024 && Clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(mainThread_.Drain(), 1u);
  EXPECT_EQ(calls, 1);
}

TEST_F(TelnetSessionTest, AConsoleThatDoesNotReadHoldsTheServerBackAndLosesNothing) {
  StartServer();
  TTelnetThread& thread = StartThread();
  ASSERT_TRUE(OutputEndsWith("C:\\>"));
  // From now on the main thread runs nothing, so the output stays in the buffer.
  constexpr std::size_t kBurst = 24u * 1024 * 1024;
  ASSERT_TRUE(thread.OfferInput("burst 24"));
  const auto deadline = Clock::now() + 30s;
  while (Unread() <= TelnetShared::kMaxUnreadOutput && Clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(300ms);  // rounds would go on here if nothing held them
  EXPECT_LE(Unread(), TelnetShared::kMaxUnreadOutput + 256 * 1024);
  std::string all;
  while ((all.size() < kBurst || all.compare(all.size() - 4, 4, "C:\\>") != 0) &&
         Clock::now() < deadline) {
    all += thread.TakeOutput();
    std::this_thread::sleep_for(1ms);
  }
  const std::string head = "burst 24\r\n";
  ASSERT_EQ(all.substr(0, head.size()), head);
  EXPECT_EQ(all.size(), head.size() + kBurst + 4);  // and the prompt
  const std::u16string last = server::SyntheticBurstLine(kBurst / server::kBurstLineLength - 1);
  EXPECT_EQ(all.substr(all.size() - 4 - last.size(), last.size()),
            std::string(last.begin(), last.end()));
}

TEST(Utf8StreamDecoderTest, CharactersSplitBetweenReadsStayWholeAndBadBytesAreReplaced) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"ASCII", "ab", u"ab"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       u"\u00E9\u20AC\U0001F600"},
      {"a stray continuation byte",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"a lead byte without its tail",
       "\xE2\x82"
       "b",
       u"\uFFFDb"},
      {"an over-long form", "\xC0\xAF", u"\uFFFD"},
      {"a byte that never leads", "\xFF", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
      server::Utf8StreamDecoder decoder;
      std::u16string out;
      decoder.Decode(std::string_view(c.bytes).substr(0, cut), out);
      decoder.Decode(std::string_view(c.bytes).substr(cut), out);
      decoder.Finish(out);
      EXPECT_EQ(out, c.units);
    }
  }
}

}  // namespace
}  // namespace qrv
