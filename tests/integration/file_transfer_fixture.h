// File transfers end to end on loopback: an in-process server peer serving a temporary
// folder, a console record holding the same session key (installed on both sides, as a
// logon would), and helpers that run a command or a whole copy operation to its end.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/filetransfer/copy_operation.h"
#include "core/filetransfer/ftp_command_thread.h"
#include "core/lang/language.h"
#include "core/session/session_codes.h"
#include "server/backend/server_backend.h"
#include "server/filetransfer/ftp_handler.h"
#include "server/peer_server.h"
#include "support/pattern_bytes.h"
#include "support/temp_folder.h"

namespace qrv::test {

struct LoggedLine {
  std::string text;
  LogColor color;
};

// Counts the file-transfer sessions the server is serving. An upload ends without an answer
// from the server (the console closes the session), so a test that looks at the server's
// files first waits until the server has finished with them.
class ServedSessions {
 public:
  void Enter() {
    std::scoped_lock lock(mutex_);
    ++active_;
  }
  void Leave() {
    {
      std::scoped_lock lock(mutex_);
      --active_;
    }
    idle_.notify_all();
  }
  bool WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::seconds(50), [&] { return active_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int active_ = 0;
};

class CountingHandler final : public server::ISessionHandler {
 public:
  explicit CountingHandler(ServedSessions& sessions) : sessions_(sessions) {}
  std::string Serve(server::SessionContext& context) override {
    sessions_.Enter();
    try {
      std::string outcome = handler_.Serve(context);
      sessions_.Leave();
      return outcome;
    } catch (...) {
      sessions_.Leave();
      throw;
    }
  }

 private:
  ServedSessions& sessions_;
  server::FileTransferHandler handler_;
};

class FileTransferFixture : public ::testing::Test {
 protected:
  static constexpr const char* kConnectionId = "{6F1D2A3B-0000-4000-8000-000000000001}";

  FileTransferFixture() {
    EXPECT_TRUE(static_cast<bool>(language_.Switch("English")));
    connection_->Edit([&](ConnectionSettings& settings) { settings.PeerHost = "127.0.0.1"; });
    connection_->FConnectionID = kConnectionId;
    connection_->SetSecretKey(key_);
    std::filesystem::create_directory(temp_.Path() / "root");
    std::filesystem::create_directory(temp_.Path() / "local");
  }
  ~FileTransferFixture() override { mainThread_.ShutDown(); }

  // (Re)starts the server peer on 127.0.0.1 with these faults; the old one stops first.
  void StartServer(const std::vector<std::string>& faults = {}, bool posixPaths = false) {
    server_.reset();
    server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.fileRoot = Root().string();
    options.posixPaths = posixPaths;
    for (const std::string& fault : faults)
      EXPECT_TRUE(options.faults.Add(fault)) << fault;
    server_ = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
    server_->Register(static_cast<std::int32_t>(SessionCode::kFileTransfer),
                      std::make_unique<CountingHandler>(served_));
    server_->Logons().Bind(kConnectionId, key_);
    server_->Start();
    connection_->Edit([&](ConnectionSettings& settings) { settings.FPort = server_->Port(); });
  }

  void StopServer() { server_.reset(); }

  std::filesystem::path Root() const { return temp_.Path() / "root"; }
  std::filesystem::path LocalPath() const { return temp_.Path() / "local"; }
  std::string Local() const { return LocalPath().string() + "/"; }

  FtpThreadEnvironment Environment() {
    FtpSessionSetup setup{language_.Messages(),
                          mainThread_,
                          {},
                          std::chrono::milliseconds(1000),
                          {},
                          [this](const FtpQuestion& question) {
                            questions.push_back(question.text);
                            if (onQuestion) onQuestion();
                            if (answers.empty()) return ModalResult::kNo;
                            const ModalResult answer = answers.front();
                            if (answers.size() > 1) answers.pop_front();  // the last one stays
                            return answer;
                          },
                          {}};
    return {RouteEnvironment{lookup_, codePage_}, setup};
  }

  // Runs one command to its end, its log lines collected in `log`.
  std::unique_ptr<TFTPCommandThread> RunCommand(FtpCommand command, FtpParams params) {
    FtpThreadEnvironment environment = Environment();
    environment.session.onLog = [this](const TQRVStatusMessage& line) {
      log.push_back({line.LogMessageText, line.LogMessageColor});
    };
    auto thread = std::make_unique<TFTPCommandThread>(connection_, command, std::move(params),
                                                      std::move(environment));
    bool ended = false;
    thread->SetOnTerminate([&](TFTPCommandThread&) { ended = true; });
    thread->Start();
    EXPECT_TRUE(mainThread_.RunUntil([&] { return ended; }, std::chrono::seconds(50)));
    EXPECT_TRUE(served_.WaitUntilIdle());
    return thread;
  }

  // Runs a copy, move or delete to its end.
  CopySummary RunCopy(CopyAction action, std::vector<std::string> items,
                      std::vector<std::string> param) {
    std::optional<CopySummary> summary;
    CopyOperation::Callbacks callbacks;
    callbacks.log = [this](const std::string& text, LogColor color) {
      log.push_back({text, color});
    };
    callbacks.finished = [&](const CopySummary& result) { summary = result; };
    CopyOperation operation(connection_, action, std::move(items), std::move(param), Environment(),
                            callbacks);
    operation_ = &operation;
    operation.Start();
    EXPECT_TRUE(
        mainThread_.RunUntil([&] { return summary.has_value(); }, std::chrono::seconds(50)));
    EXPECT_TRUE(served_.WaitUntilIdle());
    operation_ = nullptr;
    return summary.value_or(CopySummary{});
  }

  std::vector<std::string> RedLines() const {
    std::vector<std::string> red;
    for (const LoggedLine& line : log) {
      if (line.color == kLogRed) red.push_back(line.text);
    }
    return red;
  }
  std::string Format(std::string_view key, const std::string& path) const {
    return language_.Format(key, path);
  }

  std::vector<LoggedLine> log;
  std::vector<std::string> questions;
  std::deque<ModalResult> answers;      // the last answer is given to every further question
  std::function<void()> onQuestion;     // runs on the main thread before a question is answered
  CopyOperation* operation_ = nullptr;  // the one RunCopy runs
  testing::TempFolder temp_;

 private:
  Language language_{QUORVANE_SOURCE_DIR};
  SessionKeyHandle key_ = SessionKey::Generate(SessionCipher::kAes256);
  std::shared_ptr<TQRVConnection> connection_ = TQRVConnection::Create(nullptr);
  QueuedMainThread mainThread_;
  qrv::NoConnections lookup_;
  platform::AnsiCodePage codePage_;
  ServedSessions served_;  // outlives the server, whose handlers count here
  std::unique_ptr<server::PeerServer> server_;
};

}  // namespace qrv::test
