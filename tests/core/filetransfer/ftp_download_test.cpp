// fcDownload against an in-memory session: the server's side typed in from the message
// tables, the console's bytes checked one by one, and what lands on the local disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "ftp_harness.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using test::FtpHarness;
using test::LogLine;
using testing::ReadFileBytes;
using testing::TempFolder;

// The source folder with its trailing backslash, used as the remote root where a test builds its
// FtpParams inline rather than through Params.
constexpr const char* kRemote = "C:\\src\\";
// The source folder itself, chosen: everything below it may come.
constexpr const char* kAll = "C:\\src;0;-2;;0;0";

class DownloadTest : public ::testing::Test {
 protected:
  // Ends in "/" so that Local() plus a relative name matches the local paths the command writes
  // into log lines and questions.
  std::string Local() const { return temp.Path().string() + "/"; }
  // The chosen entries come first, then the local target folder and the remote source folder,
  // given here without a trailing backslash; the third part stays empty.
  FtpParams Params(std::vector<std::string> chosen) const {
    return {std::move(chosen), {Local(), "C:\\src"}, {}};
  }
  // The answers before the file loop: no errors, two waiting zeros, the list is built, the
  // folders, then the totals.
  test::WireScript Opening(const std::vector<std::string>& folders, std::int64_t bytes,
                           std::int32_t files) const {
    // Tests that need a different opening, such as no waiting zeros or a failed build, write these
    // answers out themselves instead of calling this.
    auto script = harness.Server();
    script.Int(0).Ints({0, 0, 1}).Int(1).List(folders).Int64(bytes).Int(files);
    return script;
  }
  // The last-write time in seconds since 1970, and the same for a UTC time.
  static std::int64_t WriteTime(const fs::path& path) {
    // Moves the file clock onto the system clock before counting seconds, so the value compares
    // directly with Seconds of a sys_seconds time.
    return std::chrono::duration_cast<std::chrono::seconds>(
               fs::file_time_type::clock::to_sys(fs::last_write_time(path)).time_since_epoch())
        .count();
  }
  static std::int64_t Seconds(std::chrono::sys_seconds time) {
    return time.time_since_epoch().count();
  }

  TempFolder temp;
  FtpHarness harness;
};

TEST_F(DownloadTest, CreatesFoldersReceivesFilesAndAppliesTheirDates) {
  // In these entries the third field is -2 for a folder and -1 for a file. The totals say five
  // bytes, all of them a.txt's "hello", in two files.
  auto server = Opening({"C:\\src\\sub;0;-2;;40179.5;40179"}, 5, 2);
  // For each file the server sends 1, the entry, and 1. A zero length then ends empty.txt without
  // any chunk.
  server.Int(1).Text("C:\\src\\empty.txt;0;-1;;40179.5;40179").Int(1).Int(0);
  server.Int(1).Text("C:\\src\\sub\\a.txt;5;-1;A;40179.75;40179").Int(1).Int(5).Chunk("hello");
  // The first 0 ends a.txt's chunks, and the second says that no further entry follows.
  server.Int(0).Int(0);
  // a.txt is not chosen itself, but it lies under the chosen sub folder, so it is received.
  const std::vector<std::string> chosen = {"C:\\src\\sub;0;-2;;0;0",
                                           "C:\\src\\empty.txt;0;-1;;0;0"};
  // A false result means no error ended the session. Run also checks that every server byte was
  // read.
  EXPECT_FALSE(harness.Run(FtpCommand::kDownload, Params(chosen), server.Get()));

  auto out = harness.Output();
  // The console's first word is the command: 2 for a download, where the upload tests expect 3.
  out.Int(2);
  out.List(chosen);
  out.Int(1);              // go on after the folders
  out.Ints({1, 1});        // empty.txt: not there locally; send it
  out.Ints({1, 1, 0, 1});  // a.txt: send it; no digest; send the chunk
  out.End();

  EXPECT_EQ(harness.results.errorCode, 0);
  EXPECT_EQ(ReadFileBytes(temp.Path() / "empty.txt"), "");
  EXPECT_EQ(ReadFileBytes(temp.Path() / "sub/a.txt"), "hello");
  using namespace std::chrono;
  // The entries' date values differ only in the fraction: .5 lands at noon and .75 at 18:00 of the
  // same day, so the two files get write times six hours apart.
  EXPECT_EQ(WriteTime(temp.Path() / "empty.txt"), Seconds(sys_days{2010y / 1 / 1} + 12h));
  EXPECT_EQ(WriteTime(temp.Path() / "sub/a.txt"), Seconds(sys_days{2010y / 1 / 1} + 18h));
  EXPECT_EQ(harness.log,
            (std::vector<LogLine>{
                {harness.Text("ftp_op_directories_creating"), kLogNavy},
                {harness.Text("ftp_op_copying_files"), kLogNavy},
                {harness.Format("ftp_op_file_copied", Local() + "empty.txt"), kLogNavy},
                {harness.Format("ftp_op_file_copied", Local() + "sub/a.txt"), kLogNavy},
            }));
  // Both progress positions end at 100, and the count reads "2 of 2" for the two files the totals
  // announced.
  const TQRVStatusMessage status = harness.status.Snapshot();
  EXPECT_EQ(status.Position1, 100);
  EXPECT_EQ(status.Position2, 100u);
  EXPECT_EQ(status.TotalCount, "2 of 2");
  // The server's entries, with their dates, are recorded rather than the chosen ones. The files
  // come in the order received, and the sub folder comes after them.
  EXPECT_EQ(harness.results.copiedSources,
            (std::vector<std::string>{"C:\\src\\empty.txt;0;-1;;40179.5;40179",
                                      "C:\\src\\sub\\a.txt;5;-1;A;40179.75;40179",
                                      "C:\\src\\sub;0;-2;;40179.5;40179"}));
}

TEST_F(DownloadTest, ResumesByDigestAndCutsALongerLocalFile) {
  // The local file is 12 bytes against the remote 8, so after the download its last four bytes
  // must be gone.
  testing::WriteFileBytes(temp.Path() / "big.bin", "ABCDxxxxZZZZ");
  testing::WriteFileBytes(temp.Path() / "exact.bin", "ABCD");
  // The one question, for big.bin, gets Yes to all, which then covers exact.bin without asking.
  harness.answers = {ModalResult::kYesToAll};
  auto server = Opening({}, 14, 2);
  server.Int(1).Text("C:\\src\\big.bin;8;-1;;0;0").Int(1);
  server.Int(4).Digest("ABCD");                // the console holds these bytes
  server.Int(4).Digest("EFGH").Chunk("EFGH");  // not these
  server.Int(0);
  server.Int(1).Text("C:\\src\\exact.bin;6;-1;;0;0").Int(1);
  server.Int(4).Chunk("ABCD");  // reaches exactly to the local end: sent again
  // Two bytes beyond the local end need no digest; then 0 ends the file and the next 0 ends the
  // entries.
  server.Int(2).Chunk("EF").Int(0);
  server.Int(0);
  const std::vector<std::string> chosen = {"C:\\src\\big.bin;8;-1;;0;0",
                                           "C:\\src\\exact.bin;6;-1;;0;0"};
  EXPECT_FALSE(harness.Run(FtpCommand::kDownload, Params(chosen), server.Get()));

  auto out = harness.Output();
  out.Int(2);
  out.List(chosen);
  out.Int(1);
  out.Ints({1, 1});  // big.bin: overwrite; send it
  out.Ints({1, 0});  // chunk 1: a digest, please; equal, keep
  out.Ints({1, 1});  // chunk 2: a digest, please; different, send
  out.Ints({1, 1});  // exact.bin: overwritten without a question (Yes to all); send it
  out.Ints({0, 1});  // no digest where the chunk reaches the local end
  out.Ints({0, 1});
  out.End();

  // "ABCD" is kept, "xxxx" is replaced by "EFGH", and "ZZZZ" is cut off to match the remote size
  // of 8.
  EXPECT_EQ(ReadFileBytes(temp.Path() / "big.bin"), "ABCDEFGH");
  // The local "ABCD" was rewritten with the same bytes and extended by "EF" to six bytes.
  EXPECT_EQ(ReadFileBytes(temp.Path() / "exact.bin"), "ABCDEF");
  EXPECT_EQ(harness.questions.size(), 1u);
  EXPECT_EQ(harness.questions[0],
            "The file " + Local() + "big.bin already exists.\r\nOverwrite it?");
  EXPECT_TRUE(harness.RedLines().empty());
}

// The overwrite answers: kept for the rest of the operation, Yes and No for one file.
TEST_F(DownloadTest, OverwriteAnswers) {
  const struct {
    const char* name;
    std::deque<ModalResult> answers;
    std::vector<bool> overwritten;  // a.txt, b.txt, c.txt
    std::size_t questions;
  } cases[] = {
      {"No, then No to all", {ModalResult::kNo, ModalResult::kNoToAll}, {false, false, false}, 2},
      {"Yes, then No to all", {ModalResult::kYes, ModalResult::kNoToAll}, {true, false, false}, 2},
      {"Yes to all", {ModalResult::kYesToAll}, {true, true, true}, 1},
      {"No, Yes, No",
       {ModalResult::kNo, ModalResult::kYes, ModalResult::kNo},
       {false, true, false},
       3},
  };
  // Each case runs on its own folder and harness, so answers, questions and logs do not carry over
  // between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    FtpHarness run;
    run.answers = c.answers;
    const std::string local = folder.Path().string() + "/";
    auto server = run.Server();
    // As in Opening, but the 1 that says the list is built comes without waiting zeros; totals of
    // three bytes and three files follow.
    server.Int(0).Int(1).Int(1).List({}).Int64(3).Int(3);
    auto out = std::vector<std::int32_t>{};
    for (const std::string name : {"a", "b", "c"}) {
      testing::WriteFileBytes(folder.Path() / (name + ".txt"), "old");
      // The name's first letter picks its flag: 'a' is 0, 'b' is 1, 'c' is 2.
      const bool overwrite = c.overwritten[static_cast<std::size_t>(name[0] - 'a')];
      // Each remote file is one byte, so the three-byte local "old" is longer than it.
      server.Int(1).Text("C:\\src\\" + name + ".txt;1;-1;;0;0");
      // Can read; one byte, which the console compares with its longer file; then the chunk.
      if (overwrite) server.Int(1).Int(1).Digest(name).Chunk(name).Int(0);
    }
    // Ends the entries. A skipped file gets no server bytes after its entry.
    server.Int(0);
    // Here the local folder ends in "/" and the remote one in a backslash.
    EXPECT_FALSE(run.Run(FtpCommand::kDownload, {{kAll}, {local, kRemote}, {}}, server.Get()));

    auto reader = run.Output();
    reader.Int(2);
    reader.List({kAll});
    reader.Int(1);
    std::vector<std::string> kept;
    std::vector<LogLine> green;
    for (const std::string name : {"a", "b", "c"}) {
      const bool overwrite = c.overwritten[static_cast<std::size_t>(name[0] - 'a')];
      const std::string target = local + name + ".txt";
      if (overwrite) {
        reader.Ints({1, 1, 1, 1});  // decided; send it; a digest, please; different, send
        // Each file, kept or not, gets one green line naming its local target.
        green.push_back({run.Format("ftp_op_file_will_be_rewritten", target), kLogGreen});
      } else {
        reader.Ints({1, 0});  // decided; skip
        // Only the remote path is recorded, without the entry's other fields.
        kept.push_back("C:\\src\\" + name + ".txt");
        green.push_back({run.Format("ftp_op_file_exists_and_not_rewritten", target), kLogGreen});
      }
      EXPECT_EQ(ReadFileBytes(target), overwrite ? name : "old");
    }
    reader.End();
    EXPECT_EQ(run.questions.size(), c.questions);
    EXPECT_EQ(run.results.fileExceptions, kept);
    std::vector<LogLine> outcomes;
    // Only green lines are compared, and they must come in the order a, b, c.
    for (const LogLine& line : run.log) {
      if (line.color == kLogGreen) outcomes.push_back(line);
    }
    EXPECT_EQ(outcomes, green);
  }
}

TEST_F(DownloadTest, TheServersErrorsAskWhetherToGoOn) {
  const std::string errors = "Not found: C:\\src\\x";
  {
    SCOPED_TRACE("Yes: integer 1, then the rest");
    FtpHarness run;
    run.answers = {ModalResult::kYes};
    auto server = run.Server();
    // The error text takes the place of the 0 that means no errors. After Yes the usual opening
    // follows, with empty totals and no entry.
    server.Text(errors).Int(1).Int(1).List({}).Int64(0).Int(0).Int(0);
    EXPECT_FALSE(run.Run(FtpCommand::kDownload, Params({"C:\\src\\x;0;-1;;0;0"}), server.Get()));
    auto out = run.Output();
    out.Int(2);
    out.List({"C:\\src\\x;0;-1;;0;0"});
    out.Ints({1, 1});  // go on; go on after the folders
    out.End();
    // The question joins the heading, the server's text and the continue line with single "\r"
    // characters.
    EXPECT_EQ(run.questions, std::vector<std::string>{
                                 run.Text("ftp_op_some_errors_occurred_while_operation") + "\r" +
                                 errors + "\r" + run.Text("ftp_op_continue_operation")});
    EXPECT_EQ(run.results.errorCode, 0);
  }
  {
    SCOPED_TRACE("No: nothing more is sent");
    FtpHarness run;
    run.answers = {ModalResult::kNo};
    // After No the console reads nothing past the error text, so that text is all the server
    // sends.
    EXPECT_FALSE(run.Run(FtpCommand::kDownload, Params({kAll}), run.Server().Text(errors).Get()));
    auto out = run.Output();
    out.Int(2);
    out.List({kAll});
    out.End();
    // A No ends the operation with errorCode 2, the same code a cancel between chunks gives.
    EXPECT_EQ(run.results.errorCode, 2);
  }
}

TEST_F(DownloadTest, FailuresThatEndTheOperation) {
  const struct {
    const char* name;
    std::function<void(test::WireScript&)> server;
    std::int32_t errorCode;
    std::vector<std::string> red;  // keys or literal texts
  } cases[] = {
      {"the error list does not decode", [](auto& s) { s.Int(1).Raw({0x41}); }, 1, {"Error #4."}},
      {"the server could not build its list",
       [](auto& s) {
         // One waiting zero and the 1 that ends the wait come first, then a 0 where Opening sends
         // 1. The list was not built, which gives errorCode 3 rather than 1.
         s.Int(0).Ints({0, 1}).Int(0);
       },
       3,
       {"ftp_op_during_build_file_list_errors"}},
      {"an entry block does not decode",
       [](auto& s) { s.Int(0).Int(1).Int(1).List({}).Int64(1).Int(1).Int(1).Int(1).Raw({0x42}); },
       1,
       {"Error #1."}},
      {"an entry does not parse",
       [](auto& s) { s.Int(0).Int(1).Int(1).List({}).Int64(1).Int(1).Int(1).Text("a;b"); },
       1,
       {"Error #2."}},
      {"a chunk does not decrypt",
       [](auto& s) {
         s.Int(0).Int(1).Int(1).List({}).Int64(1).Int(1).Int(1).Text("C:\\src\\f;1;-1;;0;0");
         // Can read, a one-byte length, then an empty block where the chunk's encrypted bytes
         // should be.
         s.Int(1).Int(1).Block({});
       },
       1,
       {"Error #5."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    FtpHarness run;
    auto server = run.Server();
    c.server(server);
    // The local folder here has no trailing "/".
    EXPECT_FALSE(run.Run(FtpCommand::kDownload, {{kAll}, {folder.Path().string(), kRemote}, {}},
                         server.Get()));
    EXPECT_EQ(run.results.errorCode, c.errorCode);
    std::vector<std::string> red;
    for (const std::string& key : c.red)
      red.push_back(key.rfind("Error #", 0) == 0 ? key : run.Text(key));
    EXPECT_EQ(run.RedLines(), red);
  }
}

TEST_F(DownloadTest, AReadErrorMarkIsLoggedAndTheFileGoesOn) {
  auto server = Opening({}, 4, 1);
  server.Int(1).Text("C:\\src\\f.bin;4;-1;;0;0").Int(1);
  // The -1 between the two chunks is the read-error mark. The file goes on with "cd", then one 0
  // ends the file and another ends the entries.
  server.Int(2).Chunk("ab").Int(-1).Int(2).Chunk("cd").Int(0).Int(0);
  EXPECT_FALSE(harness.Run(FtpCommand::kDownload, Params({kAll}), server.Get()));
  auto out = harness.Output();
  out.Int(2);
  out.List({kAll});
  out.Ints({1, 1, 1, 0, 1, 0, 1});
  out.End();
  // Both chunks still land, so the file holds all four bytes even though its read was marked as
  // failed.
  EXPECT_EQ(ReadFileBytes(temp.Path() / "f.bin"), "abcd");
  EXPECT_EQ(harness.RedLines(),
            std::vector<std::string>{harness.Format("ftp_op_error_read_file", Local() + "f.bin")});
  EXPECT_TRUE(harness.results.copiedSources.empty()) << "not whole: a move keeps its source";
}

TEST_F(DownloadTest, CancellingBetweenChunksKeepsThePartAndItsDates) {
  auto server = Opening({}, 4, 1);
  server.Int(1).Text("C:\\src\\f.bin;4;-1;;40179.5;0").Int(1);
  server.Int(2).Chunk("ab").Int(2);  // the second chunk is never asked for
  harness.streamHook = [this](test::ScriptedStream& stream) {
    // After "send the first chunk": the command, the chosen list's block, then 1, 1, 1, 0, 1.
    stream.OnWrite([this](std::size_t written) {
      // The count is four bytes of command, four more plus the plain list for the list's block,
      // and five four-byte answers. Once that many bytes are out, canceled is set, right after the
      // answer that asks for the first chunk.
      if (written >= 4 + 4 + test::ListPlain({kAll}).size() + 5 * 4) harness.canceled = true;
    });
  };
  const FtpParams params = Params({kAll});
  EXPECT_FALSE(harness.Run(FtpCommand::kDownload, params, server.Get()));
  // The cancel ends the operation with errorCode 2 but no session error.
  EXPECT_EQ(harness.results.errorCode, 2);
  EXPECT_EQ(ReadFileBytes(temp.Path() / "f.bin"), "ab");
  using namespace std::chrono;
  // The entry's date value 40179.5 is still applied to the partial file, giving noon.
  EXPECT_EQ(WriteTime(temp.Path() / "f.bin"), Seconds(sys_days{2010y / 1 / 1} + 12h));
}

// A hostile server names places the user did not choose: outside the source folder, or in it
// beside the chosen entries. Every such folder and file is refused in red and skipped, and
// nothing is written but what was chosen.
TEST_F(DownloadTest, RefusesPathsOutsideTheSourceFolder) {
  // Each path either leaves the source folder, names another drive or a share, doubles a
  // separator, puts a drive inside it, shares only a prefix with it, or lies in it but outside the
  // one chosen file.
  const std::vector<std::string> hostile = {
      "C:\\src\\..\\evil",     "C:\\src\\../evil",       "D:\\evil",        "C:\\evil",
      "\\\\host\\share\\evil", "C:\\src\\\\evil",        "C:\\src\\D:evil", "C:\\srcevil",
      "C:\\src\\beside",       "C:\\src\\ok.txt\\below",
  };
  std::vector<std::string> folders;
  // Each path also comes back as a folder named with "-dir", so both the folder check and the file
  // check are exercised.
  for (const std::string& path : hostile)
    folders.push_back(path + "-dir;0;-2;;0;0");
  // The target is a subfolder, so anything written beside or above it would show in temp's
  // listing.
  fs::create_directory(temp.Path() / "target");
  // The totals announce eleven files: the ten refused names and ok.txt.
  auto server = Opening(folders, 10, 11);
  for (const std::string& path : hostile)
    server.Int(1).Text(path + ".txt;1;-1;;0;0");
  server.Int(1).Text("C:\\src\\ok.txt;1;-1;;0;0").Int(1).Int(1).Chunk("k").Int(0);
  server.Int(0);
  const std::vector<std::string> chosen = {"C:\\src\\ok.txt;1;-1;;0;0"};
  EXPECT_FALSE(harness.Run(FtpCommand::kDownload,
                           {chosen, {(temp.Path() / "target").string(), "C:\\src\\"}, {}},
                           server.Get()));
  auto out = harness.Output();
  out.Int(2);
  out.List(chosen);
  out.Int(1);
  for (std::size_t i = 0; i < hostile.size(); ++i)
    out.Ints({1, 0});  // decided; skipped
  out.Ints({1, 1, 0, 1});
  out.End();

  std::vector<std::string> red;
  for (const std::string& path : hostile)
    red.push_back(harness.Format("ftp_op_path_outside_folder", path + "-dir"));
  for (const std::string& path : hostile)
    red.push_back(harness.Format("ftp_op_path_outside_folder", path + ".txt"));
  EXPECT_EQ(harness.RedLines(), red);
  // Every refusal counts as an error, twenty of them here.
  EXPECT_EQ(harness.results.errorCount.load(), static_cast<int>(red.size()));
  EXPECT_EQ(testing::FolderEntries(temp.Path()), std::vector<std::string>{"target"});
  EXPECT_EQ(testing::FolderEntries(temp.Path() / "target"), std::vector<std::string>{"ok.txt"});
  // Refusals do not end the operation, so errorCode stays 0.
  EXPECT_EQ(harness.results.errorCode, 0);
}

TEST_F(DownloadTest, ALocalFolderThatCannotBeCreatedAsksWithoutAnExtraOne) {
  // The local path that the folder entry C:\src\missing\deeper maps to.
  const std::string missing = Local() + "missing/deeper";
  // This question joins its parts with "\r\r", and the red line ends in "\r".
  const std::string question = harness.Text("ftp_op_some_errors_occurred_while_operation") +
                               "\r\r" +
                               harness.Format("ftp_op_unable_to_create_directory", missing) +
                               "\r\r" + harness.Text("ftp_op_continue_copying");
  {
    SCOPED_TRACE("Yes: the next step's 1 ends the wait");
    harness.answers = {ModalResult::kYes};
    // No bytes and no files follow the folder, so the server's 0 then ends the entries.
    auto server = Opening({"C:\\src\\missing\\deeper;0;-2;;0;0"}, 0, 0);
    server.Int(0);
    EXPECT_FALSE(harness.Run(FtpCommand::kDownload, Params({kAll}), server.Get()));
    auto out = harness.Output();
    out.Int(2);
    out.List({kAll});
    // After Yes only this one 1 is written, the one that goes on after the folders. Unlike the
    // server-error question, no separate answer comes before it.
    out.Int(1);
    out.End();
    EXPECT_EQ(harness.questions, std::vector<std::string>{question});
    EXPECT_EQ(harness.RedLines(),
              std::vector<std::string>{
                  harness.Format("ftp_op_unable_to_create_directory", missing) + "\r"});
  }
  {
    SCOPED_TRACE("No: the operation ends");
    FtpHarness run;
    run.answers = {ModalResult::kNo};
    auto server = run.Server();
    // The opening stops at the folder list, because after No the console reads no totals.
    server.Int(0).Int(1).Int(1).List({"C:\\src\\missing\\deeper;0;-2;;0;0"});
    EXPECT_FALSE(run.Run(FtpCommand::kDownload, Params({kAll}), server.Get()));
    auto out = run.Output();
    out.Int(2);
    out.List({kAll});
    out.End();
    // The run ends with errorCode 2, as for a No to the server's errors.
    EXPECT_EQ(run.results.errorCode, 2);
  }
}

TEST_F(DownloadTest, ABrokenSessionDuringAContinueQuestionIsLogged) {
  harness.answers = {ModalResult::kYes};
  // A write that starts once at least ten bytes are out throws kConnectionClosed; the earlier
  // writes pass.
  harness.streamHook = [](test::ScriptedStream& stream) { stream.FailWritesAfter(4 + 6); };
  // An error text alone opens the continue question. The broken session then surfaces as
  // kConnectionClosed, with one red line and errorCode 1.
  EXPECT_EQ(harness.Run(FtpCommand::kDownload, Params({kAll}), harness.Server().Text("e").Get()),
            ErrorKind::kConnectionClosed);
  EXPECT_EQ(harness.RedLines(),
            std::vector<std::string>{harness.Text("ftp_op_connection_interrupted")});
  EXPECT_EQ(harness.results.errorCode, 1);
}

TEST_F(DownloadTest, ChunkLengthsAreCheckedAgainstTheLimit) {
  auto server = Opening({}, 1, 1);
  // A chunk length of 3 MiB with no bytes behind it. The console refuses it as kProtocolError
  // before reading any chunk.
  server.Int(1).Text("C:\\src\\f;1;-1;;0;0").Int(1).Int(3 * 1024 * 1024);
  EXPECT_EQ(harness.Run(FtpCommand::kDownload, Params({kAll}), server.Get()),
            ErrorKind::kProtocolError);
  EXPECT_EQ(harness.results.errorCode, 1);
}

}  // namespace
}  // namespace qrv
