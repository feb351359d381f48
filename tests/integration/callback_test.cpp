// The callback listener end to end: quorvane-server processes in callback mode connect back
// and are accepted automatically or by the operator; logons, command requests and a cascade
// run through the relay; duplicates, the filter and local session requests from the network
// are refused.
#include <gtest/gtest.h>

#include <thread>

#include "callback_fixture.h"
#include "core/base/error.h"
#include "core/session/command_messages.h"
#include "core/session/command_processor.h"
#include "core/session/logon_service.h"
#include "core/session/server_route.h"
#include "core/tools/task_items.h"
#include "support/server_process.h"

namespace qrv {
namespace {

using test::kPatience;

// A connection that the listener serves as if it came from `peer`: the test holds the
// server's end, the listener's end is served on a thread.
class InjectedPeer {
 public:
  InjectedPeer(CallbackListener& listener, const std::string& peer) {
    platform::TcpListener socketListener;
    socketListener.Listen("127.0.0.1", 0);
    client_.Connect("127.0.0.1", socketListener.Port());
    served_ = std::make_unique<TcpStream>(socketListener.Accept(kPatience));
    thread_ = std::thread([this, &listener, peer] {
      listener.ServeConnection(*served_, peer);
      served_->Stop();
    });
  }
  ~InjectedPeer() {
    client_.Stop();
    thread_.join();
    served_->Close();
  }
  TcpStream& Client() { return client_; }

 private:
  TcpStream client_;
  std::unique_ptr<TcpStream> served_;
  std::thread thread_;
};

// True when the peer closed the connection without sending anything more.
bool ClosedWithoutAnswer(TcpStream& stream) {
  try {
    ReceiveInteger(stream);
    return false;
  } catch (const Error& error) {
    return error.Kind() == ErrorKind::kConnectionClosed || error.Kind() == ErrorKind::kCancelled;
  }
}

class CallbackEndToEndTest : public test::CallbackFixture {
 protected:
  RouteEnvironment Route() { return RouteEnvironment{book_, codePage_, listener_->Port()}; }

  void StartConsole() {
    LogonEnvironment environment{Route()};
    environment.ping = [](const std::string&) { return true; };
    service_ = std::make_unique<LogonService>(main_, std::move(environment), LogonCallbacks{});
  }
  void LogOn(TQRVConnection& record, const std::string& password) {
    record.SetServices(service_.get());
    ASSERT_TRUE(record.TryLogin(qrv::LogonRequest()
                                    .NeedLogon(true)
                                    .AllowInteract(true)
                                    .Password(password)
                                    .UseCustomPassword(true)));
    ASSERT_TRUE(main_.RunUntil([&] { return !record.FLoggin; }, kPatience));
  }
  std::vector<std::string> CallbackArguments(const std::string& id, const std::string& password) {
    return {"--password", password,     "--internal-id",
            id,           "--callback", "127.0.0.1:" + std::to_string(listener_->Port())};
  }

  platform::AnsiCodePage codePage_;
  QueuedMainThread main_;
  std::unique_ptr<LogonService> service_;
};

TEST_F(CallbackEndToEndTest, EverySessionKindRunsThroughTheRelay) {
  // The entry allows callback and names the address the server connects from.
  // Nothing listens on port 1: there is no direct way.
  const auto h = book_.Add("{H}", "127.0.0.1", 1, true);
  test::ServerProcess server(CallbackArguments("{H}", "pw-h"));
  ASSERT_TRUE(listener_->WaitForServer("{H}", kPatience));
  EXPECT_TRUE(h->FUseCallbackConnect);
  EXPECT_EQ(book_.AutoAccepted(), std::vector<std::string>{"{H} from 127.0.0.1"});
  EXPECT_EQ(QuestionsAsked(), 0u);

  StartConsole();
  LogOn(*h, "pw-h");
  ASSERT_TRUE(h->LogedIn);
  EXPECT_EQ(h->PeerIP(), "127.0.0.1");

  TCommandProcessor processor(main_, CommandEnvironment{Route()});
  std::optional<CommandOutcome> outcome;
  ASSERT_TRUE(
      processor.Send(h, WriteProcessListRequest(), [&](const CommandOutcome& o) { outcome = o; }));
  ASSERT_TRUE(main_.RunUntil([&] { return outcome.has_value(); }, kPatience));
  ASSERT_TRUE(outcome->reply);
  EXPECT_EQ(ReadProcessList(outcome->reply->payload, codePage_).size(), 5u);

  // A target behind the callback-connected server: route code 4 with both hop lines.
  test::ServerProcess target(
      {"--listen", "127.0.0.2:0", "--password", "pw-t", "--version", "4200"});
  const auto t = book_.Add("{T}", target.Host(), target.Port());
  t->Edit([&](ConnectionSettings& settings) {
    settings.SetUseCascadeConnect(true);
    settings.FCascadeHost = "{H}";
  });
  const PlannedRoute route = PlanRoute(*t, Route());
  ASSERT_TRUE(route.Ok());
  EXPECT_EQ(route.prologue.route, RouteCode::kCallback);
  EXPECT_EQ(route.prologue.callbackInternalId, "{H}");
  ASSERT_EQ(route.prologue.hops.size(), 2u);
  EXPECT_EQ(route.prologue.hops[0].host, "127.0.0.2");
  EXPECT_FALSE(route.prologue.hops[1].proofToken.empty());
  LogOn(*t, "pw-t");
  EXPECT_TRUE(t->LogedIn);
  EXPECT_EQ(t->FQRVServerVersion, 4200);

  // The server goes: the entry is no longer reachable by callback.
  server.Stop();
  ASSERT_TRUE(listener_->WaitForServer("{H}", kPatience, false));
  EXPECT_FALSE(h->FUseCallbackConnect);
}

TEST_F(CallbackEndToEndTest, AnAllowCallbackEntryFromAnotherAddressIsAskedForOnce) {
  // The entry's host is not where the server connects from: anyone could claim "{H}".
  const auto h = book_.Add("{H}", "127.0.0.9", 5650, true);
  auto control = Control("{H}");
  const auto question = NextQuestion();
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->EntryMatched());
  EXPECT_EQ(question->Announcement().peerAddress, "127.0.0.1");
  EXPECT_EQ(question->Announcement().lines, std::vector<std::string>{"raw test server"});
  EXPECT_EQ(ReceiveInteger(*control), kCallbackKeepAlive) << "the server is kept waiting";
  listener_->Requests().Accept(question, false);
  EXPECT_EQ(ReadControlDecision(*control), "{H}");
  EXPECT_TRUE(h->FUseCallbackConnect);
  EXPECT_EQ(h->Settings()->FCallbackAddresses, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(book_.Size(), 1u);

  // The accepted address is remembered: the same identifier again is accepted unasked, and
  // is refused with 1, 13 while the first control connection holds it.
  auto second = Control("{H}");
  EXPECT_EQ(ReadControlDecision(*second), std::nullopt);
  EXPECT_EQ(book_.AutoAccepted().size(), 1u);
  control->Stop();
  ASSERT_TRUE(listener_->WaitForServer("{H}", kPatience, false));
  EXPECT_FALSE(h->FUseCallbackConnect);
  auto third = Control("{H}");
  EXPECT_EQ(ReadControlDecision(*third), "{H}");
  EXPECT_EQ(book_.AutoAccepted().size(), 2u);
  EXPECT_EQ(QuestionsAsked(), 0u);
}

TEST_F(CallbackEndToEndTest, AnUnknownServerIsAcceptedOnlyByTheOperator) {
  const struct {
    const char* name;
    bool accept;
    bool keepNewEntry;  // the connection dialog's OK
    bool accepted;
  } cases[] = {
      {"cancel", false, true, false},
      {"accept, dialog cancelled", true, false, false},
      {"accept", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    book_.keepNewEntries = c.keepNewEntry;
    const std::string id = std::string("{U ") + c.name + "}";
    auto control = Control(id);
    const auto question = NextQuestion();
    ASSERT_TRUE(question);
    EXPECT_FALSE(question->EntryMatched());
    if (c.accept) {
      listener_->Requests().Accept(question, false);
    } else {
      listener_->Requests().Reject(question);
    }
    if (!c.accepted) {
      EXPECT_TRUE(ClosedWithoutAnswer(*control));
      EXPECT_EQ(book_.FindByInternalId("new " + id), nullptr);
      continue;
    }
    EXPECT_EQ(ReadControlDecision(*control), "new " + id);
    const auto created = book_.FindByInternalId("new " + id);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->FUseCallbackConnect);
    EXPECT_EQ(created->Settings()->PeerHost, "127.0.0.1");
  }
  EXPECT_EQ(book_.Size(), 1u);
}

// Every announcement waiting for the operator holds a thread: beyond the limit they are closed
// at once, without a question, until a decision frees a place.
TEST_F(CallbackEndToEndTest, AtMostALimitOfCallbacksWaitForADecision) {
  std::vector<std::unique_ptr<TcpStream>> waiting;
  std::vector<std::shared_ptr<CallbackRequest>> questions;
  for (int i = 0; i < CallbackListener::kMaxWaitingDecisions; ++i) {
    waiting.push_back(Control("{W" + std::to_string(i) + "}"));
    questions.push_back(NextQuestion());
    ASSERT_TRUE(questions.back());
  }
  auto refused = Control("{W refused}");
  EXPECT_TRUE(ClosedWithoutAnswer(*refused));
  EXPECT_EQ(QuestionsAsked(), 0u);

  listener_->Requests().Reject(questions.front());
  EXPECT_TRUE(ClosedWithoutAnswer(*waiting.front()));
  auto next = Control("{W next}");
  const auto question = NextQuestion();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->Announcement().internalId, "{W next}");
}

TEST_F(CallbackEndToEndTest, TheFilterDecidesWhoMayConnectBack) {
  const struct {
    CallbackPermissions type;
    const char* peer;
    bool allowed;
  } cases[] = {
      {CallbackPermissions::kBlackList, "10.0.3.5", false},
      {CallbackPermissions::kBlackList, "10.0.3.200", true},
      {CallbackPermissions::kWhiteList, "10.0.3.5", false},
      {CallbackPermissions::kWhiteList, "192.168.1.77", true},
      {CallbackPermissions::kWhiteList, "127.0.0.1", true},
      {CallbackPermissions::kBlackList, "::ffff:10.0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peer);
    listener_->SetFilter({c.type, {"192.168.1.0;192.168.1.255"}, {"10.0.0.1;10.0.5.9"}});
    InjectedPeer peer(*listener_, c.peer);
    WriteServerConnectionRequest(peer.Client());
    if (c.allowed) {
      EXPECT_EQ(ReceiveInteger(peer.Client()), kCallbackProtocolVersion);
    } else {
      EXPECT_TRUE(ClosedWithoutAnswer(peer.Client()));
    }
  }
}

TEST_F(CallbackEndToEndTest, OnlyLocalSessionsAreRelayed) {
  const auto h = book_.Add("{H}", "127.0.0.1", 5650, true);
  auto control = Control("{H}");
  ASSERT_EQ(ReadControlDecision(*control), "{H}");
  const std::vector<HopLine> hops = {{"{C}", "127.0.0.1", 5650, ""}};
  for (const char* from : {"192.0.2.7", "127.0.0.1"}) {
    SCOPED_TRACE(from);
    InjectedPeer peer(*listener_, from);
    try {
      WriteRoutePrologue(peer.Client(), {RouteCode::kCallback, "{H}", hops}, codePage_);
    } catch (const Error& error) {
      // The listener refuses a request from the network as soon as it has read its kind, so
      // the rest of the request may meet a closed connection.
      ASSERT_FALSE(IsLoopbackPeer(from)) << error.what();
    }
    SendInteger(*control, kCallbackPoll);
    const auto announced = ReadPollAnswer(*control);
    if (IsLoopbackPeer(from)) {
      ASSERT_TRUE(announced);
      EXPECT_EQ(announced->ToVector(), EncodeHopList(hops, codePage_).ToVector());
      // The server's data connection meets the local session: bytes go both ways.
      auto data = Connect();
      WriteServerConnectionRequest(*data);
      WriteServerHandshake(*data, kCallbackRoleData);
      SendLine(*data, "{H}");
      SendInteger(peer.Client(), 77);
      EXPECT_EQ(ReceiveInteger(*data), 77);
      SendInteger(*data, 88);
      EXPECT_EQ(ReceiveInteger(peer.Client()), 88);
    } else {
      EXPECT_FALSE(announced) << "a request from the network reached the server";
      EXPECT_TRUE(ClosedWithoutAnswer(peer.Client()));
    }
  }
}

}  // namespace
}  // namespace qrv
