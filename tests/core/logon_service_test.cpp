// TryLogin and the logon-completion handler without a server: what the handler does to a
// record whose server cannot be reached, the one-logon-per-record rule, and the password
// question a hop without a password raises, asked on the main thread from a logon thread,
// and the subscriptions to the end of a record's logons.
// The logon itself, against real server processes, is tested in tests/integration.
#include "core/session/logon_service.h"

#include <gtest/gtest.h>

#include <future>
#include <map>

#include "core/addressbook/options_store.h"
#include "core/addressbook/password_cipher.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 20s;  // only reached when something is broken

class FakeBook final : public IConnectionLookup {
 public:
  ConnectionPtr Add(const std::string& id, const std::string& cascadeHost = {}) {
    static const auto cipher = std::make_shared<const PasswordCipher>("KEV-7");
    auto entry = TQRVConnection::Create(cipher);
    entry->FInternalID = id;
    entry->Edit([&](ConnectionSettings& settings) {
      settings.Caption = id;
      settings.PeerHost = "127.0.0.1";
    });
    entry->Edit([&](ConnectionSettings& settings) {
      settings.FPort = 1;
    });  // nothing listens there: a connection is refused at once
    if (!cascadeHost.empty()) {
      entry->Edit([&](ConnectionSettings& settings) {
        settings.SetUseCascadeConnect(true);
        settings.FCascadeHost = cascadeHost;
      });
    }
    entries_[id] = entry;
    return entry;
  }
  std::shared_ptr<TQRVConnection> FindByInternalId(const std::string& id) const override {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second;
  }

 private:
  std::map<std::string, ConnectionPtr> entries_;
};

struct Events {
  int redraws = 0;
  int failed = 0;
  int succeeded = 0;
  std::vector<std::string> asked;                                // captions, in the order asked
  std::vector<bool> serverExists;                                // per attempt reported
  std::vector<std::pair<std::string, bool>> claimedWhenApplied;  // caption, FLoggin
  int actions = 0;
};

class LogonServiceTest : public ::testing::Test {
 protected:
  LogonServiceTest() {
    LogonEnvironment environment{RouteEnvironment{book_, codePage_}};
    environment.ping = [this](const std::string& host) {
      if (onPing_) onPing_(host);  // on the logon thread
      return false;
    };
    LogonCallbacks callbacks;
    callbacks.askPassword = [this](TQRVConnection& record) -> std::optional<PasswordAnswer> {
      events_.asked.push_back(record.Settings()->Caption);
      return std::nullopt;
    };
    callbacks.startAction = [this](TQRVConnection&, Mode) { ++events_.actions; };
    callbacks.onAttemptEnded = [this](TQRVConnection& record, const TAuthThread& thread) {
      events_.serverExists.push_back(thread.ServerExists);
      events_.claimedWhenApplied.emplace_back(record.Settings()->Caption, record.FLoggin);
    };
    service_ = std::make_unique<LogonService>(mainThread_, std::move(environment), callbacks);
  }

  void Watch(TQRVConnection& record) {
    record.SetServices(service_.get());
    record.OnRedrawRequest = [this](const TQRVConnection&) { ++events_.redraws; };
    record.FOnLogonFailed = [this](TQRVConnection&) { ++events_.failed; };
    record.FOnLogonSuccess = [this](TQRVConnection&) { ++events_.succeeded; };
  }

  bool RunUntilDone(const TQRVConnection& record) {
    return mainThread_.RunUntil([&] { return !record.FLoggin; }, kPatience);
  }

  std::function<void(const std::string& host)> onPing_;  // set before a logon starts
  FakeBook book_;
  platform::AnsiCodePage codePage_;
  QueuedMainThread mainThread_;
  Events events_;
  std::unique_ptr<LogonService> service_;
};

TEST_F(LogonServiceTest, AServerThatCannotBeReachedFailsTheLogon) {
  const auto entry = book_.Add("E");
  Watch(*entry);
  entry->IdleCount = 2;
  entry->Connected = true;

  ASSERT_TRUE(entry->TryLogin(
      LogonRequest().NeedLogon(true).NextAction(Mode::kFullControl).AllowInteract(true)));
  EXPECT_TRUE(entry->FLoggin);
  EXPECT_FALSE(entry->Connected);
  EXPECT_EQ(events_.redraws, 1);
  // The completion has not run yet (the main thread has not drained): still busy.
  EXPECT_FALSE(entry->TryLogin(
      LogonRequest().NeedLogon(true).NextAction(Mode::kFullControl).AllowInteract(true)));

  ASSERT_TRUE(RunUntilDone(*entry));
  EXPECT_EQ(events_.serverExists, std::vector<bool>{false});
  EXPECT_FALSE(entry->Connected);
  EXPECT_FALSE(entry->LogedIn);
  EXPECT_EQ(entry->IdleCount, 0);
  EXPECT_EQ(events_.failed, 1);
  EXPECT_EQ(events_.succeeded, 0);
  EXPECT_EQ(events_.actions, 0);
  EXPECT_TRUE(events_.asked.empty());  // no server, no question
  EXPECT_EQ(events_.redraws, 2);
}

TEST_F(LogonServiceTest, AStatusCheckOnlyRedraws) {
  const auto entry = book_.Add("E");
  Watch(*entry);
  entry->IdleCount = 2;
  ASSERT_TRUE(entry->TryLogin(LogonRequest().NeedLogon(false)));
  EXPECT_EQ(events_.redraws, 0);  // a check is not shown as "logging on"
  ASSERT_TRUE(RunUntilDone(*entry));
  EXPECT_EQ(events_.failed, 0);
  EXPECT_EQ(entry->IdleCount, 2);
  EXPECT_EQ(events_.redraws, 1);
}

// Hops are logged on nearest first; one without a password is asked for it on the main
// thread; when the question is cancelled the hop stays without a key, and the entry's route
// fails as any route through a hop without a key does.
TEST_F(LogonServiceTest, AHopWithoutAPasswordIsAskedForOneFirst) {
  const auto nearest = book_.Add("NEAR");
  const auto middle = book_.Add("MIDDLE", "NEAR");
  const auto target = book_.Add("TARGET", "MIDDLE");
  for (const auto& entry : {nearest, middle, target})
    Watch(*entry);

  ASSERT_TRUE(target->TryLogin(LogonRequest().NeedLogon(true).AllowInteract(true)));
  ASSERT_TRUE(RunUntilDone(*target));
  EXPECT_EQ(events_.asked, std::vector<std::string>{"NEAR"});
  EXPECT_EQ(events_.serverExists, std::vector<bool>{false});  // the target's attempt only
  EXPECT_EQ(events_.failed, 1);
  EXPECT_FALSE(nearest->FLoggin);
  EXPECT_FALSE(middle->FLoggin);
}

// A status check logs on to nothing, not even to hops with saved passwords: a hop without a
// key fails the route, and the only attempt is the entry's own check.
TEST_F(LogonServiceTest, AStatusCheckLogsOnToNoHop) {
  const auto nearest = book_.Add("NEAR");
  const auto target = book_.Add("TARGET", "NEAR");
  for (const auto& entry : {nearest, target})
    Watch(*entry);
  nearest->SetPassword("saved");
  ASSERT_TRUE(target->TryLogin(LogonRequest().NeedLogon(false).AllowInteract(true)));
  ASSERT_TRUE(RunUntilDone(*target));
  EXPECT_EQ(events_.serverExists, std::vector<bool>{false});  // the target's check only
  EXPECT_TRUE(events_.asked.empty());
  EXPECT_FALSE(nearest->FLoggin);
  EXPECT_FALSE(nearest->LogedIn);
}

// A hop stays claimed until its result is applied on the main thread, however late that is:
// a status check of the hop cannot start in between and be overwritten by the older result.
TEST_F(LogonServiceTest, AHopStaysClaimedUntilItsResultIsApplied) {
  const auto nearest = book_.Add("NEAR");
  const auto target = book_.Add("TARGET", "NEAR");
  target->Edit([](ConnectionSettings& settings) { settings.PeerHost = "127.0.0.9"; });
  for (const auto& entry : {nearest, target})
    Watch(*entry);
  nearest->SetPassword("saved");
  std::promise<void> targetPinged;
  onPing_ = [&](const std::string& host) {
    if (host == "127.0.0.9") targetPinged.set_value();
  };
  ASSERT_TRUE(target->TryLogin(LogonRequest().NeedLogon(true)));
  // The chain is done with the hop; the main thread has applied nothing yet.
  ASSERT_EQ(targetPinged.get_future().wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(nearest->FLoggin);
  EXPECT_FALSE(nearest->TryLogin(LogonRequest().NeedLogon(false)));  // busy: no check starts

  ASSERT_TRUE(RunUntilDone(*target));
  ASSERT_TRUE(RunUntilDone(*nearest));
  ASSERT_FALSE(events_.claimedWhenApplied.empty());
  EXPECT_EQ(events_.claimedWhenApplied.front(), std::make_pair(std::string("NEAR"), true));
  EXPECT_FALSE(nearest->FLoggin);
}

// Subscribers hear once per record that its logons are over: a hop once the chain is done
// with it, the entry after its question was answered; never while the record is still
// logging on, and not after their subscription was reset.
TEST_F(LogonServiceTest, LogonEndsAreToldToTheirSubscribers) {
  const auto nearest = book_.Add("NEAR");
  const auto target = book_.Add("TARGET", "NEAR");
  const auto other = book_.Add("OTHER");
  for (const auto& entry : {nearest, target, other})
    Watch(*entry);

  std::vector<std::string> ended;  // every record, in order
  std::vector<std::string> endedTarget;
  int endedWhileLogging = 0;
  std::size_t askedBeforeTarget = 0;
  LogonSubscription all = service_->SubscribeLogonEnded(nullptr, [&](TQRVConnection& record) {
    ended.push_back(record.Settings()->Caption);
    if (record.FLoggin) ++endedWhileLogging;
  });
  LogonSubscription ofTarget =
      service_->SubscribeLogonEnded(target.get(), [&](TQRVConnection& record) {
        endedTarget.push_back(record.Settings()->Caption);
        askedBeforeTarget = events_.asked.size();
      });
  int endedDropped = 0;
  LogonSubscription dropped =
      service_->SubscribeLogonEnded(target.get(), [&](TQRVConnection&) { ++endedDropped; });
  dropped.Reset();
  EXPECT_FALSE(dropped.Active());

  ASSERT_TRUE(target->TryLogin(LogonRequest().NeedLogon(true).AllowInteract(true)));
  EXPECT_TRUE(ended.empty());  // told on the main thread, later
  ASSERT_TRUE(RunUntilDone(*target));
  ASSERT_TRUE(mainThread_.RunUntil([&] { return ended.size() == 2; }, kPatience));
  EXPECT_EQ(ended, (std::vector<std::string>{"NEAR", "TARGET"}));
  EXPECT_EQ(endedTarget, std::vector<std::string>{"TARGET"});
  EXPECT_EQ(askedBeforeTarget, 1u);  // the hop's question came first
  EXPECT_EQ(endedWhileLogging, 0);
  EXPECT_EQ(endedDropped, 0);

  // A moved subscription still works; one reset after the service is gone does nothing.
  LogonSubscription moved = std::move(ofTarget);
  EXPECT_FALSE(ofTarget.Active());
  ASSERT_TRUE(other->TryLogin(LogonRequest{}));
  ASSERT_TRUE(mainThread_.RunUntil([&] { return ended.size() == 3; }, kPatience));
  EXPECT_EQ(ended.back(), "OTHER");
  EXPECT_EQ(endedTarget.size(), 1u);
  service_.reset();
  moved.Reset();
  all.Reset();
}

TEST_F(LogonServiceTest, ARecordWithoutAnOwnerCannotLogOn) {
  TQRVConnection loose(nullptr);
  loose.SetServices(service_.get());
  EXPECT_FALSE(loose.TryLogin(LogonRequest().NeedLogon(true)));
  EXPECT_FALSE(loose.FLoggin);
}

}  // namespace
}  // namespace qrv
