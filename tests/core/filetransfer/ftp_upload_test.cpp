// fcUpload against an in-memory session: what the console sends for each file, chunk sizes
// before and after a chunk the server holds, overwrite answers and per-file failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "ftp_harness.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using test::FtpHarness;
using test::LogLine;
using testing::TempFolder;

// Deterministic bytes that do not repeat within a chunk.
std::string Pattern(std::size_t size, char seed) {
  // A linear congruential sequence. Each byte is bits 16 to 23 of the state, and the seed goes
  // through uint8_t so a negative char cannot sign-extend.
  std::string bytes(size, '\0');
  std::uint32_t state = static_cast<std::uint8_t>(seed);
  for (char& c : bytes) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

class UploadTest : public ::testing::Test {
 protected:
  std::string Local() const { return temp.Path().string() + "/"; }
  FtpParams Params(std::vector<std::string> entries) const {
    // The local folder without a trailing "/" and the remote folder C:\dst. The entries themselves
    // carry full local paths.
    return {std::move(entries), {temp.Path().string(), "C:\\dst"}, {}};
  }

  TempFolder temp;
  FtpHarness harness;
};

TEST_F(UploadTest, SendsTheFoldersThenEveryFileInChunks) {
  // 256 KiB and 1000 bytes more, so the file needs one full chunk and one short one.
  const std::string big = Pattern(262144 + 1000, 'b');
  temp.Write("empty.txt", "");
  temp.Write("dir/big.bin", big);
  // The size field matches the file's 263144 bytes.
  const std::vector<std::string> entries = {
      Local() + "dir;0;-2;;0;0",
      Local() + "empty.txt;0;-1;;40179.5;40179",
      Local() + "dir/big.bin;263144;-1;A;40179.25;40179",
  };
  auto server = harness.Server();
  server.Int(0);                           // no folder errors
  server.Ints({1, 1});                     // empty.txt: the target is free; created
  server.Ints({1, 1}).Ints({0, 1, 0, 1});  // big.bin: free, created; two chunks, no digests
  EXPECT_FALSE(harness.Run(FtpCommand::kUpload, Params(entries), server.Get()));

  auto out = harness.Output();
  out.Int(3);
  // Only folders go into the list, with their local prefix replaced by C:\dst.
  out.List({"C:\\dst\\dir;0;-2;;0;0"});
  out.Int(1);
  // Each file goes as a text entry: the remote path with "/" turned into a backslash, then the
  // local entry's other fields unchanged.
  out.Text("C:\\dst\\empty.txt;0;-1;;40179.5;40179");
  out.Ints({1, 0});  // the source is there; the file ends at once
  out.Int(1);
  out.Text("C:\\dst\\dir\\big.bin;263144;-1;A;40179.25;40179");
  out.Int(1);
  // Chunks hold at most 256 KiB: 262144 bytes, then the remaining 1000.
  out.Int(262144);
  EXPECT_EQ(out.Chunk(262144), big.substr(0, 262144));
  out.Int(1000);
  EXPECT_EQ(out.Chunk(1000), big.substr(262144));
  out.Int(0);
  out.End();

  EXPECT_EQ(harness.results.errorCode, 0);
  EXPECT_EQ(harness.log,
            (std::vector<LogLine>{
                {harness.Format("ftp_op_file_copied", "C:\\dst\\empty.txt"), kLogNavy},
                {harness.Format("ftp_op_file_copied", "C:\\dst\\dir\\big.bin"), kLogNavy},
            }));
  // Sources are the local entries as given; targets are the remote paths.
  EXPECT_EQ(harness.results.copiedSources, (std::vector<std::string>{entries[1], entries[2]}));
  EXPECT_EQ(harness.results.copiedTargets,
            (std::vector<std::string>{"C:\\dst\\empty.txt", "C:\\dst\\dir\\big.bin"}));
  const TQRVStatusMessage status = harness.status.Snapshot();
  EXPECT_EQ(status.TotalCount, "2 of 2");
  EXPECT_EQ(status.Position2, 100u);
}

TEST_F(UploadTest, AChunkTheServerHoldsCostsADigestAndTheNextIsOneMebibyte) {
  // 256 KiB, 1 MiB and 512 KiB, 1835008 bytes in all.
  const std::string data = Pattern(262144 + 1048576 + 524288, 'r');
  temp.Write("r.bin", data);
  auto server = harness.Server();
  server.Int(0).Ints({1, 1});
  server.Ints({1, 0});  // chunk 1: a digest, please; held
  server.Ints({0, 1});  // chunk 2 (1 MiB): send
  server.Ints({0, 1, 0, 1});
  EXPECT_FALSE(
      harness.Run(FtpCommand::kUpload, Params({Local() + "r.bin;1835008;-1;;0;0"}), server.Get()));
  auto out = harness.Output();
  out.Int(3);
  out.List({});
  out.Int(1);
  out.Text("C:\\dst\\r.bin;1835008;-1;;0;0");
  out.Int(1);
  out.Int(262144);
  // The held first chunk goes out only as its digest.
  out.Digest(data.substr(0, 262144));
  out.Int(1048576);
  EXPECT_EQ(out.Chunk(1048576), data.substr(262144, 1048576));
  out.Int(262144);  // back to 256 KiB after a chunk that was sent
  // The offset 1310720 is 262144 plus 1048576.
  EXPECT_EQ(out.Chunk(262144), data.substr(1310720, 262144));
  out.Int(262144);
  // The last 262144 bytes, from 1572864 to the end at 1835008.
  EXPECT_EQ(out.Chunk(262144), data.substr(1572864));
  out.Int(0);
  out.End();
}

TEST_F(UploadTest, OverwriteAnswersAndTheServersReplies) {
  for (const char* name : {"a", "b", "c"})
    temp.Write(name, name);
  // No for a and Yes to all for b, so c is then overwritten without a question.
  harness.answers = {ModalResult::kNo, ModalResult::kYesToAll};
  auto server = harness.Server();
  server.Int(0);
  server.Int(0);                             // a exists
  server.Int(0).Int(0);                      // b exists; cannot be replaced
  server.Int(0).Int(1).Int(1).Ints({0, 1});  // c exists; replaceable; created; one chunk
  EXPECT_FALSE(harness.Run(
      FtpCommand::kUpload,
      Params({Local() + "a;1;-1;;0;0", Local() + "b;1;-1;;0;0", Local() + "c;1;-1;;0;0"}),
      server.Get()));
  auto out = harness.Output();
  out.Int(3);
  out.List({});
  out.Int(1);
  out.Text("C:\\dst\\a;1;-1;;0;0");
  out.Ints({1, 0});  // decided; keep
  out.Int(1);
  out.Text("C:\\dst\\b;1;-1;;0;0");
  out.Ints({1, 1});  // decided; overwrite
  out.Int(1);
  out.Text("C:\\dst\\c;1;-1;;0;0");
  out.Ints({1, 1});  // Yes to all: no question
  out.Ints({1, 1});  // the source is there; one byte
  EXPECT_EQ(out.Chunk(1), "c");
  out.Int(0);
  out.End();

  EXPECT_EQ(harness.questions.size(), 2u);
  EXPECT_EQ(harness.questions[0], "The file C:\\dst\\a already exists.\r\nOverwrite it?");
  // a, which was kept, is recorded by its local path.
  EXPECT_EQ(harness.results.fileExceptions, std::vector<std::string>{Local() + "a"});
  // b was agreed to, but the server could not replace it.
  EXPECT_EQ(harness.RedLines(),
            std::vector<std::string>{harness.Format("ftp_op_unable_replace_file", "C:\\dst\\b")});
  // Only c was written, so only its entry counts as copied.
  EXPECT_EQ(harness.results.copiedSources, std::vector<std::string>{Local() + "c;1;-1;;0;0"});
}

// The server answers for the next file only after it has written the previous one; a file
// after which the session broke off is not counted as copied, so a move keeps its source.
TEST_F(UploadTest, AFileCountsAsCopiedOnceTheServerAnsweredAfterIt) {
  temp.Write("a", "a");
  temp.Write("b", "b");
  const std::vector<std::string> entries = {Local() + "a;1;-1;;0;0", Local() + "b;1;-1;;0;0"};
  {
    SCOPED_TRACE("the session breaks after the first file");
    FtpHarness run;
    auto server = run.Server();
    // The script ends after a's chunk. a is logged as copied but not confirmed, because no answer
    // for b arrives.
    server.Int(0).Ints({1, 1}).Ints({0, 1});  // a: free, created, one chunk sent
    EXPECT_EQ(run.Run(FtpCommand::kUpload, Params(entries), server.Get()),
              ErrorKind::kConnectionClosed);
    EXPECT_EQ(run.log,
              (std::vector<LogLine>{{run.Format("ftp_op_file_copied", "C:\\dst\\a"), kLogNavy}}));
    EXPECT_TRUE(run.results.copiedSources.empty());
  }
  {
    SCOPED_TRACE("the server answered for b: a is confirmed; b, the last, at the end");
    FtpHarness run;
    auto server = run.Server();
    // Both files' answers are present, and b, the last, is confirmed when the upload ends.
    server.Int(0).Ints({1, 1}).Ints({0, 1}).Ints({1, 1}).Ints({0, 1});
    EXPECT_FALSE(run.Run(FtpCommand::kUpload, Params(entries), server.Get()));
    EXPECT_EQ(run.results.copiedSources, entries);
  }
}

TEST_F(UploadTest, PerFileFailuresAreLoggedAndTheUploadGoesOn) {
  // A folder sent as a file entry, which the console cannot read as a file.
  fs::create_directory(temp.Path() / "adir");
  temp.Write("c", "c");
  auto server = harness.Server();
  server.Int(0);
  // For gone and adir the server says only "free"; the console then writes 0 and moves on.
  server.Int(1);         // gone: free
  server.Int(1);         // adir: free
  server.Int(1).Int(0);  // c: free; cannot be created
  EXPECT_FALSE(harness.Run(
      FtpCommand::kUpload,
      Params({Local() + "gone;1;-1;;0;0", Local() + "adir;0;-1;;0;0", Local() + "c;1;-1;;0;0"}),
      server.Get()));
  auto out = harness.Output();
  out.Int(3);
  out.List({});
  for (const char* name : {"gone", "adir"}) {
    out.Int(1);
    // The size field, 1 for gone and 0 for adir, is carried over from the entries.
    out.Text(std::string("C:\\dst\\") + name + ";" + (name[0] == 'g' ? "1" : "0") + ";-1;;0;0");
    out.Int(0);  // the source is missing or cannot be read
  }
  out.Int(1);
  out.Text("C:\\dst\\c;1;-1;;0;0");
  out.Int(1);
  out.End();
  // The missing file is named by its local path; the unreadable one and the one the server could
  // not create are named by their remote paths.
  EXPECT_EQ(harness.RedLines(), (std::vector<std::string>{
                                    harness.Format("ftp_op_file_not_found", Local() + "gone"),
                                    harness.Format("ftp_op_file_not_found_locked", "C:\\dst\\adir"),
                                    harness.Format("ftp_op_unable_create_file", "C:\\dst\\c"),
                                }));
  // Per-file failures keep errorCode at 0, and nothing counts as copied.
  EXPECT_EQ(harness.results.errorCode, 0);
  EXPECT_TRUE(harness.results.copiedSources.empty());
}

TEST_F(UploadTest, EdgesOfTheSelection) {
  {
    SCOPED_TRACE("only folders: the list, then the session closes");
    FtpHarness run;
    EXPECT_FALSE(
        run.Run(FtpCommand::kUpload, Params({Local() + "d;0;-2;;0;0"}), run.Server().Int(0).Get()));
    auto out = run.Output();
    out.Int(3);
    out.List({"C:\\dst\\d;0;-2;;0;0"});
    out.End();
    EXPECT_EQ(run.results.errorCode, 0);
  }
  {
    SCOPED_TRACE("nothing parses: nothing after the command");
    FtpHarness run;
    // No server bytes at all, and errorCode 1 afterwards.
    EXPECT_FALSE(run.Run(FtpCommand::kUpload, Params({"not an entry"}), {}));
    auto out = run.Output();
    out.Int(3);
    out.End();
    EXPECT_EQ(run.results.errorCode, 1);
  }
  {
    SCOPED_TRACE("an entry outside the source folder is refused, not sent");
    FtpHarness run;
    EXPECT_FALSE(run.Run(FtpCommand::kUpload,
                         Params({"/etc/passwd;1;-1;;0;0", Local() + "../x;0;-2;;0;0"}),
                         run.Server().Int(0).Get()));
    auto out = run.Output();
    out.Int(3);
    out.List({});
    out.End();
    // Folders are checked before files, so ../x is refused first even though it is listed second.
    EXPECT_EQ(run.RedLines(),
              (std::vector<std::string>{run.Format("ftp_op_path_outside_folder", Local() + "../x"),
                                        run.Format("ftp_op_path_outside_folder", "/etc/passwd")}));
  }
}

TEST_F(UploadTest, TheServersFolderErrors) {
  const std::string errors = "Cannot create the folder: C:\\dst\\x";
  const struct {
    const char* name;
    std::deque<ModalResult> answers;
    std::vector<std::uint8_t> server;
    std::int32_t errorCode;
    std::vector<std::string> red;
  } cases[] = {
      {"Yes goes on", {ModalResult::kYes}, harness.Server().Text(errors).Get(), 0, {}},
      {"No ends", {ModalResult::kNo}, harness.Server().Text(errors).Get(), 2, {}},
      {"not decodable", {}, harness.Server().Int(1).Raw({0x41}).Get(), 1, {"Error #7."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FtpHarness run;
    run.answers = c.answers;
    EXPECT_FALSE(run.Run(FtpCommand::kUpload, Params({Local() + "x;0;-2;;0;0"}), c.server));
    EXPECT_EQ(run.results.errorCode, c.errorCode);
    EXPECT_EQ(run.RedLines(), c.red);
    auto out = run.Output();
    out.Int(3);
    out.List({"C:\\dst\\x;0;-2;;0;0"});
    // After Yes the console writes 1 to go on; after No or an undecodable reply it writes nothing
    // more.
    if (c.errorCode == 0) out.Int(1);
    out.End();
    // The upload's question ends with the continue-copying text, where a download's server-error
    // question ends with the continue-operation text.
    if (!c.answers.empty()) {
      EXPECT_EQ(run.questions, std::vector<std::string>{
                                   run.Text("ftp_op_some_errors_occurred_while_operation") + "\r" +
                                   errors + "\r" + run.Text("ftp_op_continue_copying")});
    }
  }
}

}  // namespace
}  // namespace qrv
