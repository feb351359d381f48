// An entry edited on one thread while logons, routes, command requests and saves use it on
// others, against an in-process server peer on loopback. Every session works from one
// snapshot of the entry, so each ends and sees one whole edit; the ThreadSanitizer tree runs
// this program to catch a field read while it is written.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/addressbook/address_book_format.h"
#include "core/session/auth_thread.h"
#include "core/session/command_messages.h"
#include "core/session/command_processor.h"
#include "core/session/server_route.h"
#include "server/backend/synthetic_backend.h"
#include "server/peer_server.h"
#include "server/session_handlers.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;

// Only reached when something is broken.
constexpr auto kPatience = 120s;
// Enough of each for the threads to overlap many times, few enough for the sanitizer tree.
// The editor makes at least kEdits edits and goes on while sessions still run, so every
// session overlaps edits.
constexpr int kEdits = 4000;
constexpr int kLogonThreads = 2;
constexpr int kLogonsPerThread = 40;
constexpr int kRoutes = 2000;
constexpr int kSaves = 400;
constexpr int kRequestBatches = 10;
constexpr int kRequestsPerBatch = 8;
// Every third edit sends the entry through the relay.
constexpr int kCascadeEvery = 3;
constexpr const char* kRelayId = "{RELAY}";

class Entries final : public IConnectionLookup {
 public:
  void Add(const ConnectionPtr& entry) { entries_[entry->FInternalID] = entry; }
  std::shared_ptr<TQRVConnection> FindByInternalId(const std::string& id) const override {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second;
  }

 private:
  std::map<std::string, ConnectionPtr> entries_;  // filled before the threads start
};

// The edit number i as the entry's settings show it: its caption, whether it cascades, and
// host, port and a remembered callback address written afresh.
void ApplyEdit(ConnectionSettings& settings, int i, std::uint16_t port) {
  settings.Caption = "entry " + std::to_string(i);
  settings.PeerHost = std::string("127.0.0.1");
  settings.FPort = port;
  const bool cascade = i % kCascadeEvery == 0;
  settings.SetUseCascadeConnect(cascade);
  if (cascade) settings.FCascadeHost = kRelayId;
  if (i % 100 == 0 && i <= kEdits) {
    settings.FCallbackAddresses.push_back("127.0.0." + std::to_string(i / 100));
  }
}

// The edit number in a caption that ApplyEdit wrote; -1 for anything else.
int EditNumber(const std::string& caption) {
  constexpr std::string_view kPrefix = "entry ";
  if (caption.rfind(kPrefix, 0) != 0) return -1;
  return std::stoi(caption.substr(kPrefix.size()));
}

class SettingsRaceTest : public ::testing::Test {
 protected:
  SettingsRaceTest() {
    server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    server_ = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
    server::RegisterSessionHandlers(*server_);
    server_->Start();

    relay_->FInternalID = kRelayId;
    relay_->Edit([&](ConnectionSettings& settings) {
      settings.Caption = "relay";
      settings.PeerHost = "127.0.0.1";
      settings.FPort = server_->Port();
    });
    entry_->FInternalID = "{ENTRY}";
    entry_->Edit([&](ConnectionSettings& settings) { ApplyEdit(settings, 0, server_->Port()); });
    for (const ConnectionPtr& record : {entry_, relay_}) {
      const SessionKeyHandle key = SessionKey::Generate(SessionCipher::kAes256);
      record->SetSecretKey(key);
      // Logged on already: logons are accepted by proof and keep the key.
      server_->Logons().Bind(record->FConnectionID, key);
      entries_.Add(record);
    }
  }
  ~SettingsRaceTest() override {
    processor_.reset();
    mainThread_.ShutDown();
    server_->Stop();
  }

  Entries entries_;
  platform::AnsiCodePage codePage_;
  RouteEnvironment route_{entries_, codePage_};
  QueuedMainThread mainThread_;
  std::unique_ptr<server::PeerServer> server_;
  std::unique_ptr<TCommandProcessor> processor_;
  const ConnectionPtr entry_ = TQRVConnection::Create(nullptr);
  const ConnectionPtr relay_ = TQRVConnection::Create(nullptr);
};

TEST_F(SettingsRaceTest, EditsWhileSessionsRunLoseNothingAndTearNothing) {
  const std::uint16_t port = server_->Port();
  ConnectionSettings expected = *entry_->Settings();
  // Everyone starts together, so the edits overlap the sessions: the editor, the logon
  // threads, the route and save threads, and this thread with the command requests.
  constexpr int kThreads = 1 + kLogonThreads + 2 + 1;
  std::latch start(kThreads);
  std::atomic<bool> sessionsDone{false};
  int lastEdit = 0;
  std::jthread editor([&] {
    start.arrive_and_wait();
    for (int i = 1; i <= kEdits || !sessionsDone.load(); ++i) {
      ApplyEdit(expected, i, port);
      entry_->Edit([&](ConnectionSettings& settings) { ApplyEdit(settings, i, port); });
      lastEdit = i;
    }
  });
  std::vector<std::jthread> threads;

  LogonEnvironment logonEnvironment(route_);
  logonEnvironment.ping = [](const std::string&) { return true; };  // no ICMP in tests
  std::vector<int> logonFailures(kLogonThreads, 0);
  for (int t = 0; t < kLogonThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int n = 0; n < kLogonsPerThread; ++n) {
        TAuthThread logon(entry_, LogonRequest().NeedLogon(true).Async(true), logonEnvironment);
        logon.Run();
        if (!logon.ServerExists || !logon.LogedOn) ++logonFailures[static_cast<std::size_t>(t)];
      }
    });
  }

  int brokenRoutes = 0;
  int tornRoutes = 0;
  threads.emplace_back([&] {
    start.arrive_and_wait();
    for (int n = 0; n < kRoutes; ++n) {
      const PlannedRoute route = PlanRoute(*entry_, route_);
      if (!route.Ok() || route.hops.empty()) {
        ++brokenRoutes;
        continue;
      }
      // The route's kind and the target's caption come from one edit.
      const int edit = EditNumber(route.hops.front().caption);
      const bool cascaded = route.prologue.route == RouteCode::kCascade;
      if (edit < 0 || cascaded != (edit % kCascadeEvery == 0)) ++tornRoutes;
      if (cascaded && (route.hops.size() != 2 || route.hops.back().internalId != kRelayId)) {
        ++tornRoutes;
      }
    }
  });

  int unreadableSaves = 0;
  threads.emplace_back([&] {
    start.arrive_and_wait();
    for (int n = 0; n < kSaves; ++n) {
      std::string xml;
      AppendConnectionElement(xml, *entry_);
      if (xml.find("<Caption>entry ") == std::string::npos) ++unreadableSaves;
    }
  });

  // Command requests on this (the main) thread, a batch at a time.
  CommandEnvironment commandEnvironment(route_);
  int statusChecks = 0;
  commandEnvironment.statusCheck = [&](TQRVConnection&) { ++statusChecks; };
  processor_ = std::make_unique<TCommandProcessor>(mainThread_, commandEnvironment);
  int keepAlives = 0;
  const auto replies = processor_->Subscribe(ToInt(CommandCode::kKeepAlive), entry_.get(),
                                             [&](const CommandReply&) { ++keepAlives; });
  start.arrive_and_wait();
  for (int batch = 0; batch < kRequestBatches; ++batch) {
    for (int n = 0; n < kRequestsPerBatch; ++n) {
      ASSERT_TRUE(processor_->SendCommand(ToInt(CommandCode::kKeepAlive), entry_));
    }
    ASSERT_TRUE(mainThread_.RunUntil([&] { return processor_->RunningCount() == 0; }, kPatience))
        << "a command request did not end";
  }
  threads.clear();  // joins: every session thread ends after its fixed number of steps
  sessionsDone = true;
  editor.join();

  EXPECT_EQ(keepAlives, kRequestBatches * kRequestsPerBatch);
  EXPECT_EQ(statusChecks, 0);
  EXPECT_EQ(logonFailures, std::vector<int>(kLogonThreads, 0));
  EXPECT_EQ(brokenRoutes, 0);
  EXPECT_EQ(tornRoutes, 0);
  EXPECT_EQ(unreadableSaves, 0);
  EXPECT_EQ(*entry_->Settings(), expected) << "the last edit is the entry's settings";
  EXPECT_EQ(entry_->Settings()->Caption, "entry " + std::to_string(lastEdit));
  EXPECT_EQ(entry_->Settings()->FCallbackAddresses.size(),
            static_cast<std::size_t>(kEdits / 100 + 1));
}

}  // namespace
}  // namespace qrv
