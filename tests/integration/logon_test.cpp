// Logons end to end: the console's logon service against quorvane-server processes on
// loopback, at each security level, with wrong passwords and weak keys, through a two-hop
// cascade whose hops are logged on on the way, and re-logons by proof and by key exchange.
#include <gtest/gtest.h>

#include <map>

#include "core/addressbook/password_cipher.h"
#include "core/platform/ntlm_security.h"
#include "core/session/logon_messages.h"
#include "core/session/logon_outcome.h"
#include "core/session/logon_service.h"
#include "core/wire/block_cipher.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 30s;  // only reached when something is broken

class Book final : public IConnectionLookup {
 public:
  ConnectionPtr Add(const std::string& id, const test::ServerProcess& server) {
    static const auto cipher = std::make_shared<const PasswordCipher>("KEV-7");
    auto entry = TQRVConnection::Create(cipher);
    entry->FInternalID = id;
    entry->Edit([&](ConnectionSettings& settings) {
      settings.Caption = id;
      settings.PeerHost = server.Host();
      settings.FPort = server.Port();
    });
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

// What the completion handler reported of the last attempt of an entry.
struct Attempt {
  LogonOutcome outcome = LogonOutcome::kFailed;
  bool serverExists = false;
  bool logedOn = false;
  bool needPassword = false;
  bool weakRefused = false;
  std::int32_t serverVersion = 0;
  bool needDomain = false;
};

class LogonEndToEndTest : public ::testing::Test {
 protected:
  // A console whose logon service answers password questions from `answers`.
  void StartConsole(bool refuseWeak = false, std::int32_t level = kViewerSecurityLevel) {
    LogonEnvironment environment{RouteEnvironment{book_, codePage_}};
    environment.refuseWeakEncryption = refuseWeak;
    environment.securityLevel = level;
    LogonCallbacks callbacks;
    callbacks.askPassword = [this](TQRVConnection& record) -> std::optional<PasswordAnswer> {
      asked_.push_back(record.Settings()->Caption);
      const auto answer = answers_.find(record.Settings()->Caption);
      if (answer == answers_.end()) return std::nullopt;
      return PasswordAnswer{answer->second, true, true};
    };
    callbacks.askAccount = [this](TQRVConnection& record) -> std::optional<AccountAnswer> {
      asked_.push_back(record.Settings()->Caption + " account");
      if (accountAnswers_.empty()) return std::nullopt;
      AccountAnswer answer = accountAnswers_.front();
      accountAnswers_.erase(accountAnswers_.begin());
      return answer;
    };
    // This console's user keeps no Windows account (the test's own environment is not
    // asked); accounts that are named are the real mechanism's.
    environment.startNtlm = [](const std::optional<platform::NtlmAccount>& account) {
      if (!account) return platform::NtlmStart{nullptr, "no credential store"};
      return platform::StartNtlmClient(account);
    };
    callbacks.onAttemptEnded = [this](TQRVConnection& record, const TAuthThread& thread) {
      attempts_[record.Settings()->Caption] = {
          OutcomeOf(thread),   thread.ServerExists,      thread.LogedOn,    thread.FNeedPassword,
          thread.FWeakRefused, thread.FQRVServerVersion, thread.FNeedDomain};
    };
    service_ = std::make_unique<LogonService>(main_, std::move(environment), callbacks);
  }

  void Own(TQRVConnection& record) {
    record.SetServices(service_.get());
    record.FOnLogonFailed = [this](TQRVConnection& failed) {
      failedEvents_.push_back(failed.Settings()->Caption);
    };
  }

  // Logs on with the given password (interaction on: questions go to answers_) and waits.
  void LogOn(TQRVConnection& record, const std::string& password, bool needLogon = true) {
    ASSERT_TRUE(record.TryLogin(qrv::LogonRequest()
                                    .NeedLogon(needLogon)
                                    .AllowInteract(true)
                                    .Password(password)
                                    .UseCustomPassword(true)));
    ASSERT_TRUE(main_.RunUntil([&] { return !record.FLoggin; }, kPatience));
  }

  Book book_;
  platform::AnsiCodePage codePage_;
  QueuedMainThread main_;
  std::unique_ptr<LogonService> service_;
  std::map<std::string, std::string> answers_;
  std::vector<AccountAnswer> accountAnswers_;  // given in turn to the account questions
  std::vector<std::string> asked_;
  std::map<std::string, Attempt> attempts_;
  std::vector<std::string> failedEvents_;
};

TEST_F(LogonEndToEndTest, EachSecurityLevel) {
  const struct {
    int level;
    SessionCipher cipher;
  } cases[] = {
      {1, SessionCipher::kRc4_40}, {2, SessionCipher::kRc4_40}, {3, SessionCipher::kAes256}};
  StartConsole();
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    test::ServerProcess server(
        {"--password", "s3cret", "--security-level", std::to_string(c.level), "--version", "4200"});
    const auto entry = book_.Add("level " + std::to_string(c.level), server);
    Own(*entry);
    LogOn(*entry, "s3cret");
    EXPECT_TRUE(entry->Connected);
    EXPECT_TRUE(entry->LogedIn);
    ASSERT_NE(entry->SecretKey(), nullptr);
    EXPECT_EQ(entry->SecretKey()->Cipher(), c.cipher);
    EXPECT_EQ(entry->LogonCipher(), c.cipher);
    EXPECT_EQ(entry->FQRVServerVersion, 4200);
    EXPECT_EQ(entry->FProtocolVersion, 1);
    EXPECT_EQ(entry->FVersion.Get(), (VersionValues{4200, 0, 1}));
    EXPECT_EQ(entry->MAC(), "02005E000001");
    EXPECT_EQ(entry->PeerIP(), "127.0.0.1");
    EXPECT_TRUE(asked_.empty());
  }
}

TEST_F(LogonEndToEndTest, AWrongPasswordIsAskedAgainAndTheAnswerLogsOn) {
  test::ServerProcess server({"--password", "right"});
  StartConsole();
  const auto entry = book_.Add("desk", server);
  Own(*entry);

  // Without interaction the wrong password ends it: reachable, not logged on, no key.
  ASSERT_TRUE(entry->TryLogin(
      qrv::LogonRequest().NeedLogon(true).Password("wrong").UseCustomPassword(true)));
  ASSERT_TRUE(main_.RunUntil([&] { return !entry->FLoggin; }, kPatience));
  EXPECT_TRUE(attempts_["desk"].needPassword);
  EXPECT_EQ(attempts_["desk"].outcome, LogonOutcome::kPasswordRefused);
  EXPECT_TRUE(entry->Connected);
  EXPECT_FALSE(entry->LogedIn);
  EXPECT_EQ(entry->SecretKey(), nullptr);
  EXPECT_TRUE(failedEvents_.empty());  // the server was found

  // With interaction the question comes, and the answer is stored and logs on.
  answers_["desk"] = "right";
  LogOn(*entry, "wrong");
  EXPECT_EQ(asked_, std::vector<std::string>{"desk"});
  EXPECT_TRUE(entry->LogedIn);
  EXPECT_EQ(entry->GetPassword(), "right");
  EXPECT_TRUE(entry->Settings()->SavePassword);
}

// A server that asks for a Windows account the console's user does not have: the account
// question comes, a refused answer brings it again, the right one logs on and its lists stay.
TEST_F(LogonEndToEndTest, ANeededAccountIsAskedForAndTheAnswerLogsOn) {
  ASSERT_TRUE(platform::NtlmAvailable()) << "install gss-ntlmssp (scripts/install-deps.sh)";
  testing::TempFolder temp;
  test::ServerProcess server({"--logon-method", "2", "--ntlm-user-file",
                              temp.Write("users", "OFFICE:alice:right secret\n").string(),
                              "--version", "4200"});
  StartConsole();
  const auto entry = book_.Add("office", server);
  Own(*entry);

  // Without interaction: needs an account, no question.
  ASSERT_TRUE(entry->TryLogin(qrv::LogonRequest().NeedLogon(true).UseCustomPassword(true)));
  ASSERT_TRUE(main_.RunUntil([&] { return !entry->FLoggin; }, kPatience));
  EXPECT_TRUE(attempts_["office"].needDomain);
  EXPECT_EQ(attempts_["office"].outcome, LogonOutcome::kAccountRefused);
  EXPECT_TRUE(entry->Connected);
  EXPECT_TRUE(asked_.empty());

  accountAnswers_ = {{"alice", "OFFICE", "wrong secret", "alice", "OFFICE"},
                     {"alice", "OFFICE", "right secret", "bob,alice", "OFFICE"}};
  LogOn(*entry, "");
  EXPECT_EQ(asked_, (std::vector<std::string>{"office account", "office account"}));
  EXPECT_TRUE(entry->LogedIn);
  ASSERT_NE(entry->SecretKey(), nullptr);
  EXPECT_EQ(entry->FVersion.Get(), (VersionValues{4200, 0, 1}));
  EXPECT_EQ(entry->Settings()->FLoginList, "bob,alice");
  EXPECT_EQ(entry->Settings()->FDomainList, "OFFICE");

  // Cancelling the question fires the failure event.
  asked_.clear();
  LogOn(*entry, "");
  EXPECT_TRUE(entry->LogedIn) << "logged on again by proof";
  entry->SetSecretKey(nullptr);
  LogOn(*entry, "");
  EXPECT_EQ(asked_, std::vector<std::string>{"office account"});
  EXPECT_FALSE(entry->LogedIn);
  EXPECT_EQ(failedEvents_, std::vector<std::string>{"office"});
}

TEST_F(LogonEndToEndTest, AnUnreachableServerFailsTheLogon) {
  std::uint16_t closedPort = 0;
  {
    platform::TcpListener listener;
    listener.Listen("127.0.0.1", 0);
    closedPort = listener.Port();
  }
  StartConsole();
  auto entry = TQRVConnection::Create(nullptr);
  entry->Edit([&](ConnectionSettings& settings) {
    settings.Caption = "gone";
    settings.PeerHost = "127.0.0.1";
    settings.FPort = closedPort;
  });
  Own(*entry);
  LogOn(*entry, "x");
  EXPECT_FALSE(attempts_["gone"].serverExists);
  EXPECT_EQ(attempts_["gone"].outcome, LogonOutcome::kUnreachable);
  EXPECT_FALSE(entry->Connected);
  EXPECT_EQ(failedEvents_, std::vector<std::string>{"gone"});
}

TEST_F(LogonEndToEndTest, WeakEncryptionIsRefusedOnlyWhenTheOptionSaysSo) {
  test::ServerProcess server({"--password", "pw", "--security-level", "1"});
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "refused" : "accepted");
    StartConsole(refuse);
    const auto entry = book_.Add(refuse ? "refusing" : "accepting", server);
    Own(*entry);
    LogOn(*entry, "pw");
    EXPECT_EQ(attempts_[entry->Settings()->Caption].weakRefused, refuse);
    EXPECT_EQ(attempts_[entry->Settings()->Caption].outcome,
              refuse ? LogonOutcome::kWeakRefused : LogonOutcome::kLoggedOn);
    EXPECT_EQ(entry->LogedIn, !refuse);
    EXPECT_TRUE(entry->Connected);
    EXPECT_EQ(entry->LogonCipher(),
              refuse ? std::nullopt : std::optional<SessionCipher>(SessionCipher::kRc4_40));
  }
}

TEST_F(LogonEndToEndTest, AConsoleOfALowerLevelIsNotLoggedOn) {
  test::ServerProcess server({"--password", "pw", "--security-level", "3"});
  StartConsole(false, 2);
  const auto entry = book_.Add("strict", server);
  Own(*entry);
  LogOn(*entry, "pw");
  EXPECT_TRUE(entry->Connected);
  EXPECT_FALSE(entry->LogedIn);
  EXPECT_EQ(entry->SecretKey(), nullptr);
  EXPECT_TRUE(asked_.empty());  // no dialog for a level the console cannot meet
}

TEST_F(LogonEndToEndTest, OlderServersGiveTheLegacyVersionRecord) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::int32_t reported;
  } cases[] = {
      {"version 3404", {"--password", "pw", "--version", "3404"}, 3404},
      {"no marker", {"--password", "pw", "--no-version-marker"}, 0},
  };
  StartConsole();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ServerProcess server(c.arguments);
    const auto entry = book_.Add(c.name, server);
    Own(*entry);
    LogOn(*entry, "pw");
    EXPECT_TRUE(entry->LogedIn);
    EXPECT_EQ(entry->FQRVServerVersion, c.reported);
    EXPECT_EQ(entry->FVersion.Get(), kLegacyServerVersion);
    EXPECT_TRUE(entry->FVersion.Inited());
  }
}

TEST_F(LogonEndToEndTest, AStatusCheckReportsWithoutLoggingOn) {
  test::ServerProcess server({"--password", "pw", "--version", "4150"});
  StartConsole();
  const auto entry = book_.Add("checked", server);
  Own(*entry);
  LogOn(*entry, "pw", false);
  EXPECT_TRUE(entry->Connected);
  EXPECT_FALSE(entry->LogedIn);
  EXPECT_EQ(attempts_["checked"].serverVersion, 4150);
  EXPECT_EQ(entry->SecretKey(), nullptr);
  // Logged on, the same check finds the logon standing (the server asks for the proof).
  LogOn(*entry, "pw");
  const SessionKeyHandle key = entry->SecretKey();
  LogOn(*entry, "", false);
  EXPECT_TRUE(entry->LogedIn);
  EXPECT_EQ(entry->SecretKey(), key);
}

// A re-logon the server accepts by proof keeps the key; one whose proof fails (the server
// bound another key to the ID meanwhile) runs a key exchange, which revokes the old key.
TEST_F(LogonEndToEndTest, ReLogonByProofKeepsTheKeyAKeyExchangeRevokesIt) {
  test::ServerProcess server({"--password", "pw"});
  StartConsole();
  const auto entry = book_.Add("kept", server);
  Own(*entry);
  LogOn(*entry, "pw");
  const SessionKeyHandle first = entry->SecretKey();
  ASSERT_NE(first, nullptr);

  LogOn(*entry, "");  // no password needed: the proof suffices
  EXPECT_TRUE(entry->LogedIn);
  EXPECT_EQ(entry->SecretKey(), first);
  EXPECT_FALSE(first->IsRevoked());

  const auto other = book_.Add("same ID", server);
  other->FConnectionID = entry->FConnectionID;
  Own(*other);
  LogOn(*other, "pw");
  ASSERT_TRUE(other->LogedIn);

  LogOn(*entry, "pw");
  EXPECT_TRUE(entry->LogedIn);
  ASSERT_NE(entry->SecretKey(), nullptr);
  EXPECT_NE(entry->SecretKey(), first);
  EXPECT_TRUE(first->IsRevoked());
  ByteBuffer block(std::string_view("a block under the old key"));
  EXPECT_FALSE(EncryptBlock(first, block));
}

// Console -> H2 (127.0.0.2) -> H1 (127.0.0.3) -> target (127.0.0.2, another port). The
// hops have saved passwords and are logged on first, nearest first, each with its own; the
// target's version shows that its session reached the target.
TEST_F(LogonEndToEndTest, ALogonBehindATwoHopCascadeLogsOnTheHopsFirst) {
  test::ServerProcess target(
      {"--listen", "127.0.0.2:0", "--password", "pw-target", "--version", "4200"});
  test::ServerProcess hop1(
      {"--listen", "127.0.0.3:0", "--password", "pw-hop1", "--version", "4110"});
  test::ServerProcess hop2(
      {"--listen", "127.0.0.2:0", "--password", "pw-hop2", "--version", "4100"});
  StartConsole();
  const auto h2 = book_.Add("H2", hop2);
  const auto h1 = book_.Add("H1", hop1);
  const auto t = book_.Add("T", target);
  h1->Edit([&](ConnectionSettings& settings) {
    settings.SetUseCascadeConnect(true);
    settings.FCascadeHost = "H2";
  });
  t->Edit([&](ConnectionSettings& settings) {
    settings.SetUseCascadeConnect(true);
    settings.FCascadeHost = "H1";
  });
  h2->SetPassword("pw-hop2");
  // H1 has no saved password: it is asked for, through the same question.
  answers_["H1"] = "pw-hop1";
  std::vector<std::string> order;
  for (const auto& entry : {h2, h1, t}) {
    Own(*entry);
    entry->FOnLogonSuccess = [&order](TQRVConnection& done) {
      order.push_back(done.Settings()->Caption);
    };
  }

  LogOn(*t, "pw-target");
  EXPECT_EQ(order, (std::vector<std::string>{"H2", "H1", "T"}));
  EXPECT_EQ(asked_, std::vector<std::string>{"H1"});
  for (const auto& entry : {h2, h1, t}) {
    SCOPED_TRACE(entry->Settings()->Caption);
    EXPECT_TRUE(entry->LogedIn);
    EXPECT_NE(entry->SecretKey(), nullptr);
  }
  EXPECT_EQ(h2->FQRVServerVersion, 4100);
  EXPECT_EQ(h1->FQRVServerVersion, 4110);
  EXPECT_EQ(t->FQRVServerVersion, 4200);
  EXPECT_EQ(t->FVersion.Get(), (VersionValues{4200, 0, 1}));
}

TEST_F(LogonEndToEndTest, ACascadeFailsWhenAHopCannotLogOn) {
  test::ServerProcess target({"--listen", "127.0.0.2:0", "--password", "pw-target"});
  test::ServerProcess hop({"--listen", "127.0.0.3:0", "--password", "pw-hop"});
  StartConsole();
  const auto h = book_.Add("H", hop);
  const auto t = book_.Add("T", target);
  t->Edit([&](ConnectionSettings& settings) {
    settings.SetUseCascadeConnect(true);
    settings.FCascadeHost = "H";
  });
  h->SetPassword("not the hop's password");
  Own(*h);
  Own(*t);
  LogOn(*t, "pw-target");
  EXPECT_EQ(asked_, std::vector<std::string>{"H"});  // refused, asked, no answer
  EXPECT_FALSE(h->LogedIn);
  EXPECT_TRUE(h->Connected);
  EXPECT_FALSE(t->LogedIn);
  EXPECT_FALSE(t->Connected);
  EXPECT_EQ(failedEvents_, std::vector<std::string>{"T"});
}

}  // namespace
}  // namespace qrv
