// List, rename, create folder and delete against an in-memory session; what every command
// does when its key cannot encrypt; and the waiting zeros that keep a session alive while a
// question is open.
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "ftp_harness.h"

namespace qrv {
namespace {

using test::FtpHarness;
using test::LogLine;

// An empty path is sent as the :COMPUTER: item after the command number 1, and the server's reply
// code 0 and its drive lines become the result unchanged.
TEST(FtpListTest, AnEmptyPathAsksForTheComputer) {
  FtpHarness harness;
  auto server = harness.Server();
  server.Int(0).List({"C:\\;0;3;;0;0", "D:\\;0;5;;0;0"});
  EXPECT_FALSE(harness.Run(FtpCommand::kList, {{""}, {}, {}}, server.Get()));
  auto out = harness.Output();
  out.Int(1);
  out.List({":COMPUTER:"});
  out.End();
  EXPECT_EQ(harness.results.errorCode, 0);
  EXPECT_EQ(harness.results.result, (std::vector<std::string>{"C:\\;0;3;;0;0", "D:\\;0;5;;0;0"}));
}

// The reply code read first becomes the error code; when it is 0 but the listing block after it
// does not decrypt, the error code is 1.
TEST(FtpListTest, TheServersReplyCodeBecomesTheResult) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> server;
    std::int32_t errorCode;
  } cases[] = {
      {"a folder", FtpHarness().Server().Int(0).List({"..;0;-3;;0;0"}).Get(), 0},
      {"the server's own code", FtpHarness().Server().Int(3).Get(), 3},
      {"a listing that does not decrypt", FtpHarness().Server().Int(0).Block({}).Get(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FtpHarness harness;
    EXPECT_FALSE(harness.Run(FtpCommand::kList, {{"C:\\Data\\"}, {}, {}}, c.server));
    auto out = harness.Output();
    out.Int(1);
    out.List({"C:\\Data\\"});
    out.End();
    EXPECT_EQ(harness.results.errorCode, c.errorCode);
  }
}

// Both commands send their number, then their parameters as one list, then read a single integer;
// that integer becomes the error code as it stands, so the non-zero replies pass through
// unchanged.
TEST(FtpShortCommandsTest, RenameAndCreateFolderSendOneListAndTakeTheReply) {
  const struct {
    const char* name;
    FtpCommand command;
    std::vector<std::string> param;
    std::vector<std::string> sent;
    std::int32_t reply;
  } cases[] = {
      {"rename", FtpCommand::kRename, {"C:\\a", "C:\\b"}, {"C:\\a", "C:\\b"}, 0},
      {"rename refused", FtpCommand::kRename, {"C:\\a", "C:\\b"}, {"C:\\a", "C:\\b"}, 183},
      {"create folder", FtpCommand::kCreateFolder, {"C:\\n"}, {"C:\\n"}, 0},
      {"create folder refused", FtpCommand::kCreateFolder, {"C:\\n"}, {"C:\\n"}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FtpHarness harness;
    EXPECT_FALSE(harness.Run(c.command, {c.param, {}, {}}, harness.Server().Int(c.reply).Get()));
    auto out = harness.Output();
    out.Int(static_cast<std::int32_t>(c.command));
    out.List(c.sent);
    out.End();
    EXPECT_EQ(harness.results.errorCode, c.reply);
  }
}

TEST(FtpShortCommandsTest, AKeyThatCannotEncryptEndsEveryCommandWithItsLine) {
  // These key bytes are the same as the working key's, but the key is revoked, so encryption fails
  // before anything after the command number is written.
  const SessionKeyHandle revoked =
      std::make_shared<SessionKey>(SessionCipher::kRc4_40, test::HexBytes("0102030405"));
  revoked->Revoke();
  const struct {
    FtpCommand command;
    FtpParams params;
    std::vector<std::string> red;
  } cases[] = {
      {FtpCommand::kList, {{"C:\\"}, {}, {}}, {}},
      {FtpCommand::kDownload, {{"C:\\a;0;-1;;0;0"}, {"/tmp", "C:\\"}, {}}, {"Error #3."}},
      {FtpCommand::kUpload, {{"/tmp/a;0;-1;;0;0"}, {"/tmp", "C:\\"}, {}}, {"Error #6."}},
      {FtpCommand::kDelete, {{"C:\\a;0;-1;;0;0"}, {}, {}}, {"Error #10."}},
      {FtpCommand::kRename, {{"C:\\a", "C:\\b"}, {}, {}}, {"Error #10."}},
      {FtpCommand::kCreateFolder, {{"C:\\n"}, {}, {}}, {"Error #13."}},
  };
  // Each command stops after its number with error code 1. The server script is empty, so nothing
  // is read, and every command except the list logs its own Error # line in red.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    FtpHarness harness;
    harness.key = revoked;
    EXPECT_FALSE(harness.Run(c.command, c.params, {}));
    auto out = harness.Output();
    out.Int(static_cast<std::int32_t>(c.command));
    out.End();
    EXPECT_EQ(harness.results.errorCode, 1);
    EXPECT_EQ(harness.RedLines(), c.red);
  }
}

TEST(FtpDeleteTest, LogsEachOutcomeAndAcknowledgesEachItem) {
  FtpHarness harness;
  const std::vector<std::string> items = {"C:\\x\\a;0;-1;;0;0", "C:\\x;0;-2;;0;0"};
  // The exceptions go out as a second list after the items.
  const std::vector<std::string> exceptions = {"C:\\x\\keep"};
  auto server = harness.Server();
  server.Int(0).Ints({0, 0, 1}).Int(1);
  // Each item the server reports is a 1, its path as text and an outcome code, and the final 0
  // ends them. Outcomes 0, 1 and 2 give the three log lines checked below and 9 gives none, yet
  // each of the four items is answered with a 1.
  server.Int(1).Text("C:\\x\\a").Int(0);
  server.Int(1).Text("C:\\x\\b").Int(1);
  server.Int(1).Text("C:\\x\\c").Int(2);
  server.Int(1).Text("C:\\x\\d").Int(9);
  server.Int(0);
  EXPECT_FALSE(harness.Run(FtpCommand::kDelete, {items, {}, exceptions}, server.Get()));
  auto out = harness.Output();
  out.Int(4);
  out.List(items);
  out.List(exceptions);
  out.Ints({1, 1, 1, 1});
  out.End();
  EXPECT_EQ(harness.results.errorCode, 0);
  EXPECT_EQ(harness.log,
            (std::vector<LogLine>{
                {harness.Format("ftp_op_file_directory_deleted", "C:\\x\\a"), kLogGreen},
                {harness.Format("ftp_op_file_directory_not_found", "C:\\x\\b"), kLogRed},
                {harness.Format("ftp_op_file_directory_not_deleted", "C:\\x\\c"), kLogRed},
            }));
}

// An errors text from the server becomes a question: Yes sends a 1 and goes on, No stops with
// error code 2 and sends nothing more. Undecodable text or paths stop with error code 1 and an
// Error # line. An empty file list stops with the translated list-errors line, and a cancel
// between items ends with error code 2.
TEST(FtpDeleteTest, EndsEarlyAsTheServerOrTheUserSays) {
  const std::string errors = "Not found: C:\\y";
  const struct {
    const char* name;
    std::vector<std::uint8_t> server;
    std::deque<ModalResult> answers;
    bool cancelAtFirstLine;
    std::vector<std::int32_t> sent;  // after the two lists
    std::int32_t errorCode;
    std::vector<std::string> red;
  } cases[] = {
      {"errors, Yes",
       FtpHarness().Server().Text(errors).Int(1).Int(1).Int(0).Get(),
       {ModalResult::kYes},
       false,
       {1},
       0,
       {}},
      {"errors, No",
       FtpHarness().Server().Text(errors).Get(),
       {ModalResult::kNo},
       false,
       {},
       2,
       {}},
      {"errors not decodable",
       FtpHarness().Server().Int(1).Raw({0}).Get(),
       {},
       false,
       {},
       1,
       {"Error #11."}},
      {"no list",
       FtpHarness().Server().Int(0).Int(1).Int(0).Get(),
       {},
       false,
       {},
       1,
       {"ftp_op_during_build_file_list_errors"}},
      {"a path not decodable",
       FtpHarness().Server().Int(0).Int(1).Int(1).Int(1).Int(1).Raw({0}).Get(),
       {},
       false,
       {},
       1,
       {"Error #12."}},
      {"cancelled between items",
       FtpHarness().Server().Int(0).Int(1).Int(1).Int(1).Text("C:\\a").Int(0).Int(1).Int(6).Get(),
       {},
       true,
       {1},
       2,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FtpHarness harness;
    harness.answers = c.answers;
    // The first log line, the green one for C:\a, sets the cancel flag, so the command ends with
    // error code 2 after acknowledging that one item.
    if (c.cancelAtFirstLine) harness.onLog = [&](const LogLine&) { harness.canceled = true; };
    EXPECT_FALSE(harness.Run(FtpCommand::kDelete, {{"C:\\y;0;-1;;0;0"}, {}, {}}, c.server));
    auto out = harness.Output();
    out.Int(4);
    out.List({"C:\\y;0;-1;;0;0"});
    out.List({});
    for (const std::int32_t value : c.sent)
      out.Int(value);
    out.End();
    EXPECT_EQ(harness.results.errorCode, c.errorCode);
    std::vector<std::string> red;
    // Keys that start with Error # are compared as written; the others are text keys looked up
    // through the harness.
    for (const std::string& key : c.red)
      red.push_back(key.rfind("Error #", 0) == 0 ? key : harness.Text(key));
    EXPECT_EQ(harness.RedLines(), red);
  }
}

// A stream both threads use: the worker reads the script and writes; the test waits for the
// worker's writes.
class SharedStream final : public IByteStream {
 public:
  // The script becomes the bytes the worker reads, and the worker's writes collect as output.
  explicit SharedStream(const test::Bytes& input) : memory_(input) {}
  // Every access takes the one mutex, because the worker reads and writes while the test thread
  // waits on the output and copies it.
  void ReadExact(std::span<std::uint8_t> out) override {
    std::scoped_lock lock(mutex_);
    memory_.ReadExact(out);
  }
  std::size_t ReadSome(std::span<std::uint8_t> out) override {
    std::scoped_lock lock(mutex_);
    return memory_.ReadSome(out);
  }
  void WriteAll(std::span<const std::uint8_t> bytes) override {
    {
      std::scoped_lock lock(mutex_);
      memory_.WriteAll(bytes);
    }
    // The notify comes after the lock is released, so a woken waiter does not block on the mutex
    // at once; each write wakes every waiter.
    written_.notify_all();
  }
  void WaitForOutput(std::size_t size) {
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock before any wait, so output written before the call
    // is not missed, and a spurious wake-up just checks again.
    written_.wait(lock, [&] { return memory_.Output().size() >= size; });
  }
  // Returns a copy taken under the lock, so the caller can read it while the worker still writes.
  test::Bytes Output() {
    std::scoped_lock lock(mutex_);
    return memory_.Output();
  }

 private:
  std::mutex mutex_;
  std::condition_variable written_;
  MemoryByteStream memory_;
};

TEST(FtpQuestionTest, TheWorkerSendsZerosUntilTheMainThreadAnswers) {
  QueuedMainThread mainThread;  // this thread; it answers only when the test drains it
  std::vector<std::string> asked;
  // The question callback records the text and answers Yes; it runs only when the test drains the
  // main-thread queue.
  FtpSessionSetup setup{test::EnglishTexts(),
                        mainThread,
                        {},
                        std::chrono::milliseconds(5),
                        {},
                        [&](const FtpQuestion& question) {
                          asked.push_back(question.text);
                          return ModalResult::kYes;
                        },
                        {}};
  FtpResults results;
  FtpStatusBox status;
  std::atomic<bool> canceled{false};
  auto script = test::WireScript(test::TestKey());
  // The server's errors text opens the delete, so the worker must ask before going on; the rest
  // follows the Yes path of the delete tests.
  script.Text("Not found: C:\\y").Int(1).Int(1).Int(0);
  SharedStream stream(script.Get());
  std::thread worker([&] {
    FtpSession session(stream, test::TestKey(), setup, results, status, canceled);
    RunFtpCommand(session, FtpCommand::kDelete, {{"C:\\y"}, {}, {}});
  });
  // The request is the 4-byte command number plus the encrypted item list and the empty exceptions
  // list.
  const std::size_t request = 4 + test::WireScript(test::TestKey()).List({"C:\\y"}).Get().size() +
                              test::WireScript(test::TestKey()).List({}).Get().size();
  // Four bytes beyond the request mean at least one zero went out while the question was still
  // unanswered.
  stream.WaitForOutput(request + 4);  // the first waiting zero
  // Runs queued main-thread work until the question has been asked and answered, or for at most 20
  // seconds.
  EXPECT_TRUE(mainThread.RunUntil([&] { return !asked.empty(); }, std::chrono::seconds(20)));
  // After the answer the worker finishes the command, so the output is complete once the worker
  // has joined.
  worker.join();

  const test::Bytes output = stream.Output();
  test::WireReader out(output, test::TestKey());
  out.Int(4);
  out.List({"C:\\y"});
  out.List({});
  // The number of zeros depends on timing, so they are counted word by word. Each all-zero 4-byte
  // word after the request is one zero, and the first word that is not zero is the Yes.
  std::size_t zeros = 0;
  for (; output.size() >= out.Position() + 4 &&
         std::all_of(output.begin() + static_cast<std::ptrdiff_t>(out.Position()),
                     output.begin() + static_cast<std::ptrdiff_t>(out.Position() + 4),
                     [](std::uint8_t b) { return b == 0; });
       ++zeros)
    out.Int(0);
  EXPECT_GE(zeros, 1u);
  out.Int(1);  // Yes
  out.End();
  EXPECT_EQ(results.errorCode, 0);
  EXPECT_EQ(asked.size(), 1u);
}

}  // namespace
}  // namespace qrv
