// Moves, deletes and the server peer's confinement end to end: a move deletes exactly the
// sources that arrived, whatever stopped the others; the server leaves excepted paths alone
// and never reaches outside its root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/filetransfer/file_entry.h"
#include "file_transfer_fixture.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using test::FileTransferFixture;
using test::Pattern;
using testing::ReadFileBytes;

class FileMoveTest : public FileTransferFixture {};

std::string Entry(const std::string& path, std::int32_t type) {
  return path + ";0;" + std::to_string(type) + ";;0;0";
}

TEST_F(FileMoveTest, ACopyLogsItsPhasesItsWarningsAndItsEnd) {
  temp_.Write("root/src/a", "a");
  StartServer();
  const CopySummary summary =
      RunCopy(CopyAction::kDownload, {Entry("C:\\src\\a", -1)}, {Local(), "C:\\src"});
  EXPECT_TRUE(summary.clean);
  EXPECT_EQ(summary.warnings, 0);
  EXPECT_EQ(summary.bytesTransferred, 1);
  std::vector<std::string> texts;
  for (const auto& line : log)
    texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       Format("ftp_op_directories_creating", ""),
                       Format("ftp_op_copying_files", ""),
                       Format("ftp_op_file_copied", Local() + "a"),
                       Format("ftp_op_warings", "") + "0",
                       Format("ftp_op_copying_completed", ""),
                   }));
}

TEST_F(FileMoveTest, AMoveFromTheServerKeepsEverySourceItCouldNotCopy) {
  temp_.Write("root/src/a", "a");
  temp_.Write("root/src/b", "new b");
  temp_.Write("root/src/sub/d", "d");
  temp_.Write("root/src/sub2/c", "c");
  temp_.Write("local/b", "old b");  // the user keeps it
  temp_.Write("local/sub2", "a file where a folder should go");
  answers = {ModalResult::kYes, ModalResult::kNo};  // go on after sub2; keep b
  StartServer();
  const CopySummary summary = RunCopy(CopyAction::kMoveFromRemote,
                                      {Entry("C:\\src\\a", -1), Entry("C:\\src\\b", -1),
                                       Entry("C:\\src\\sub", -2), Entry("C:\\src\\sub2", -2)},
                                      {Local(), "C:\\src"});
  EXPECT_FALSE(summary.clean);
  EXPECT_EQ(ReadFileBytes(LocalPath() / "a"), "a");
  EXPECT_EQ(ReadFileBytes(LocalPath() / "sub/d"), "d");
  EXPECT_EQ(ReadFileBytes(LocalPath() / "b"), "old b");
  EXPECT_EQ(testing::FolderEntries(Root() / "src"), (std::vector<std::string>{"b", "sub2"}));
  EXPECT_EQ(ReadFileBytes(Root() / "src/sub2/c"), "c");
  EXPECT_EQ(RedLines(), (std::vector<std::string>{
                            Format("ftp_op_unable_to_create_directory", Local() + "sub2") + "\r",
                            Format("ftp_op_unable_create_file", Local() + "sub2/c")}));
  EXPECT_EQ(log.back().text, Format("ftp_op_moving_completed", ""));
}

// No to going on after an error is a cancel: a move deletes nothing and does not say it
// moved. A file where a folder must go is such an error.
TEST_F(FileMoveTest, NoToGoingOnCancelsTheMove) {
  temp_.Write("root/src/a", "a");
  temp_.Write("root/src/sub/d", "d");
  temp_.Write("local/sub", "a file where a folder should go");
  answers = {ModalResult::kNo};
  StartServer();
  const CopySummary summary =
      RunCopy(CopyAction::kMoveFromRemote, {Entry("C:\\src\\a", -1), Entry("C:\\src\\sub", -2)},
              {Local(), "C:\\src"});
  EXPECT_TRUE(summary.canceled);
  EXPECT_EQ(testing::FolderEntries(Root() / "src"), (std::vector<std::string>{"a", "sub"}));
  EXPECT_EQ(ReadFileBytes(Root() / "src/sub/d"), "d");
  EXPECT_EQ(ReadFileBytes(LocalPath() / "sub"), "a file where a folder should go");
  for (const auto& line : log)
    EXPECT_NE(line.text, Format("ftp_op_moving_completed", ""));
  ASSERT_FALSE(RedLines().empty());
  EXPECT_EQ(
      RedLines().front().rfind(Format("ftp_op_unable_to_create_directory", Local() + "sub"), 0),
      0u);
}

TEST_F(FileMoveTest, ACancelledMoveDeletesNothing) {
  for (const char* name : {"a", "b", "c"})
    temp_.Write(std::string("root/src/") + name, name);
  temp_.Write("local/a", "old");
  answers = {ModalResult::kYes};
  onQuestion = [this] { operation_->Cancel(); };  // while the first file's question is open
  StartServer();
  const CopySummary summary =
      RunCopy(CopyAction::kMoveFromRemote,
              {Entry("C:\\src\\a", -1), Entry("C:\\src\\b", -1), Entry("C:\\src\\c", -1)},
              {Local(), "C:\\src"});
  EXPECT_TRUE(summary.canceled);
  EXPECT_EQ(summary.lastErrorCode, 2);
  EXPECT_EQ(testing::FolderEntries(Root() / "src"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(RedLines(), std::vector<std::string>{Format("ftp_op_operation_canceled_by_user", "")});
}

TEST_F(FileMoveTest, AMoveWhoseSessionBrokeOffDeletesOnlyWhatArrived) {
  temp_.Write("root/src/a", "small");
  temp_.Write("root/src/big", Pattern(3 * 1024 * 1024, 3));
  temp_.Write("root/src/z", "after");
  StartServer({"transfer:cut:1048576"});
  const CopySummary summary =
      RunCopy(CopyAction::kMoveFromRemote,
              {Entry("C:\\src\\a", -1), Entry("C:\\src\\big", -1), Entry("C:\\src\\z", -1)},
              {Local(), "C:\\src"});
  EXPECT_FALSE(summary.clean);
  EXPECT_EQ(testing::FolderEntries(Root() / "src"), (std::vector<std::string>{"big", "z"}));
  EXPECT_EQ(ReadFileBytes(LocalPath() / "a"), "small");
  EXPECT_FALSE(fs::exists(LocalPath() / "z"));
}

TEST_F(FileMoveTest, AMoveToTheServerKeepsWhatTheUserDidNotOverwrite) {
  temp_.Write("local/src/a", "a");
  temp_.Write("local/src/b", "new b");
  temp_.Write("local/src/sub/c", "c");
  temp_.Write("root/dst/src/b", "old b");
  answers = {ModalResult::kNo};
  StartServer();
  const CopySummary summary =
      RunCopy(CopyAction::kMoveToRemote, {Entry(Local() + "src", -2)}, {Local(), "C:\\dst"});
  EXPECT_TRUE(summary.clean) << "keeping a file is no error";
  EXPECT_EQ(ReadFileBytes(Root() / "dst/src/a"), "a");
  EXPECT_EQ(ReadFileBytes(Root() / "dst/src/sub/c"), "c");
  EXPECT_EQ(ReadFileBytes(Root() / "dst/src/b"), "old b");
  EXPECT_EQ(testing::FolderEntries(LocalPath()), std::vector<std::string>{"src"});
  EXPECT_EQ(testing::FolderEntries(LocalPath() / "src"), std::vector<std::string>{"b"});
  EXPECT_EQ(log.back().text, Format("ftp_op_moving_completed", ""));
}

// A move to the server deletes a source only when a listing of its target folder shows the
// file with the size that was sent: a server that answers as if it stored a file and keeps
// nothing, the last file included, leaves its source in place.
TEST_F(FileMoveTest, AMoveToTheServerDeletesOnlyWhatTheServerLists) {
  const struct {
    const char* name;
    std::vector<std::string> faults;
    bool asFolder;  // the selection is the folder src rather than its files
    std::vector<std::string> kept;
    std::size_t redLines;
  } cases[] = {
      {"a file in the middle is lost", {"transfer:lose-writes:b"}, false, {"b"}, 1},
      {"the last file is lost", {"transfer:lose-writes:c"}, false, {"c"}, 1},
      {"a lost file keeps its folder", {"transfer:lose-writes:b"}, true, {"b"}, 1},
      {"nothing is lost", {}, true, {}, 0},
      {"a folder that cannot be listed keeps everything",
       {"transfer:list-flood:1000001"},
       false,
       {"a", "b", "c"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(LocalPath() / "src");
    fs::remove_all(Root() / "dst");
    fs::create_directory(Root() / "dst");
    log.clear();
    for (const char* name : {"a", "b", "c"})
      temp_.Write(std::string("local/src/") + name, Pattern(1000, name[0]));
    StartServer(c.faults);
    std::vector<std::string> items;
    if (c.asFolder) {
      items = {Entry(Local() + "src", -2)};
    } else {
      for (const char* name : {"a", "b", "c"})
        items.push_back(Entry(Local() + "src/" + name, -1));
    }
    const std::string local = c.asFolder ? Local() : Local() + "src";
    const CopySummary summary = RunCopy(CopyAction::kMoveToRemote, items, {local, "C:\\dst"});
    EXPECT_EQ(summary.clean, c.kept.empty());
    EXPECT_EQ(RedLines().size(), c.redLines);
    const fs::path src = LocalPath() / "src";
    EXPECT_EQ(fs::exists(src) ? testing::FolderEntries(src) : std::vector<std::string>{}, c.kept);
    for (const std::string& name : c.kept)
      EXPECT_TRUE(ReadFileBytes(LocalPath() / "src" / name) == Pattern(1000, name[0])) << name;
  }
}

// A move from the server deletes the files it copied and a folder only when a listing after
// the copy shows nothing else below it: a file made after the server's list, or left out of
// the list with an error, stays with the folders that hold it.
TEST_F(FileMoveTest, AMoveFromTheServerDeletesOnlyWhatItCopied) {
  const struct {
    const char* name;
    std::vector<std::string> faults;
    std::vector<std::string> leftInDir;  // on the server, in src/dir (none when dir went)
    std::vector<std::string> leftInSub;
  } cases[] = {
      {"nothing else", {}, {}, {}},
      {"a file made after the list", {"transfer:create-after-list:new"}, {"new"}, {}},
      {"a file left out of the list", {"transfer:hide:b"}, {"sub"}, {"b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Root() / "src");
    fs::remove_all(LocalPath() / "dir");
    log.clear();
    temp_.Write("root/src/dir/a", "a");
    temp_.Write("root/src/dir/sub/b", "b");
    answers = {ModalResult::kYes};  // go on without what the server could not list
    StartServer(c.faults);
    const CopySummary summary =
        RunCopy(CopyAction::kMoveFromRemote, {Entry("C:\\src\\dir", -2)}, {Local(), "C:\\src"});
    EXPECT_EQ(summary.lastErrorCode, 0);
    EXPECT_EQ(ReadFileBytes(LocalPath() / "dir/a"), "a");
    const fs::path dir = Root() / "src/dir";
    EXPECT_EQ(fs::exists(dir) ? testing::FolderEntries(dir) : std::vector<std::string>{},
              c.leftInDir);
    if (!c.leftInSub.empty()) {
      EXPECT_EQ(testing::FolderEntries(dir / "sub"), c.leftInSub);
    }
  }
}

TEST_F(FileMoveTest, TheServerLeavesExceptedPathsAndTheirFoldersAlone) {
  temp_.Write("root/x/keep", "k");
  temp_.Write("root/x/go", "g");
  temp_.Write("root/x/sub/go", "g");
  StartServer();
  const auto thread = RunCommand(FtpCommand::kDelete, {{Entry("C:\\x", -2)}, {}, {"c:/X/KEEP"}});
  EXPECT_EQ(thread->ErrorCode(), 0);
  EXPECT_EQ(testing::FolderEntries(Root() / "x"), std::vector<std::string>{"keep"});
  EXPECT_TRUE(RedLines().empty());
  EXPECT_EQ(log.size(), 3u) << "go, sub\\go and sub deleted; x itself not attempted";
}

TEST_F(FileMoveTest, TheServerNeverReachesOutsideItsRoot) {
  temp_.Write("outside/secret", "s");
  temp_.Write("root/a", "a");
  fs::create_directory_symlink(temp_.Path() / "outside", Root() / "link");
  StartServer();
  const struct {
    const char* name;
    FtpCommand command;
    FtpParams params;
    std::int32_t errorCode;
  } cases[] = {
      {"rename out", FtpCommand::kRename, {{"C:\\a", "C:\\..\\a"}, {}, {}}, 3},
      {"rename in", FtpCommand::kRename, {{"C:\\..\\outside\\secret", "C:\\s"}, {}, {}}, 3},
      {"rename the root", FtpCommand::kRename, {{"C:\\", "C:\\r"}, {}, {}}, 3},
      {"create out", FtpCommand::kCreateFolder, {{"C:\\..\\evil"}, {}, {}}, 3},
      {"create on another drive", FtpCommand::kCreateFolder, {{"D:\\evil"}, {}, {}}, 3},
      {"list through a link", FtpCommand::kList, {{"C:\\link\\"}, {}, {}}, 3},
      {"download through a link",
       FtpCommand::kDownload,
       {{Entry("C:\\link\\secret", -1)}, {Local(), "C:\\link"}, {}},
       2},
      {"delete through a link", FtpCommand::kDelete, {{Entry("C:\\link\\secret", -1)}, {}, {}}, 2},
      {"delete the root", FtpCommand::kDelete, {{Entry("C:\\", -2)}, {}, {}}, 2},
  };
  answers = {ModalResult::kNo};  // to "go on without the missing entries?"
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunCommand(c.command, c.params)->ErrorCode(), c.errorCode);
  }
  EXPECT_EQ(ReadFileBytes(temp_.Path() / "outside/secret"), "s");
  EXPECT_FALSE(fs::exists(LocalPath() / "secret"));
  EXPECT_FALSE(fs::exists(temp_.Path() / "evil"));
  EXPECT_EQ(testing::FolderEntries(Root()), (std::vector<std::string>{"a", "link"}));

  // What stays inside works.
  EXPECT_EQ(RunCommand(FtpCommand::kRename, {{"C:\\a", "C:\\b"}, {}, {}})->ErrorCode(), 0);
  EXPECT_EQ(RunCommand(FtpCommand::kCreateFolder, {{"C:\\n"}, {}, {}})->ErrorCode(), 0);
  EXPECT_EQ(RunCommand(FtpCommand::kCreateFolder, {{"C:\\n"}, {}, {}})->ErrorCode(), 183);
  EXPECT_EQ(testing::FolderEntries(Root()), (std::vector<std::string>{"b", "link", "n"}));

  // A listing leaves out the link that leads out and shows one that stays inside.
  fs::create_symlink(Root() / "b", Root() / "inner");
  const auto listed = RunCommand(FtpCommand::kList, {{"C:\\"}, {}, {}});
  ASSERT_EQ(listed->ErrorCode(), 0);
  std::vector<std::string> names;
  for (const std::string& line : listed->Result())
    if (const auto entry = UnserializeFile(line)) names.push_back(entry->FFileName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"..", "C:\\b", "C:\\inner", "C:\\n"}));
}

}  // namespace
}  // namespace qrv
