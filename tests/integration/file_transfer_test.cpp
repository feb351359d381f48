// File transfers end to end against the server peer on loopback: listings, a tree down and
// up again, resumption after a cut, overwrite answers, and a hostile server's paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/filetransfer/local_files.h"
#include "file_transfer_fixture.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using test::FileTransferFixture;
using test::Pattern;
using testing::ReadFileBytes;

class FileTransferTest : public FileTransferFixture {
 protected:
  // The text forms of a local folder and everything below it, as an upload takes them from
  // the file manager's selection; empty when the folder cannot be read.
  static std::vector<std::string> ExpandedSelection(const std::string& folder) {
    TQRVFile selected;
    std::vector<TQRVFile> expanded;
    if (!LoadFileInfo(folder, selected) || !BuildFileList({selected}, expanded)) return {};
    std::vector<std::string> lines;
    for (const TQRVFile& entry : expanded)
      lines.push_back(SerializeFile(entry));
    return lines;
  }
};

TEST_F(FileTransferTest, ListsTheDriveFoldersAndDocuments) {
  temp_.Write("root/Data/a.txt", "abc");
  temp_.Write("root/.hidden", "");
  StartServer();
  const struct {
    const char* path;
    std::vector<std::string> names;  // FileName and ItemType of each entry, sorted
  } cases[] = {
      {"", {"C:\\ 3"}},
      {":COMPUTER:", {"C:\\ 3"}},
      {"C:\\", {".. -3", "C:\\.hidden -1", "C:\\Data -2"}},
      {"c:/data", {".. -3", "C:\\Data\\a.txt -1"}},
      {":DOCUMENTS:", {".. -3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto thread = RunCommand(FtpCommand::kList, {{c.path}, {}, {}});
    ASSERT_EQ(thread->ErrorCode(), 0);
    std::vector<std::string> names;
    for (const std::string& line : thread->Result()) {
      const auto entry = UnserializeFile(line);
      ASSERT_TRUE(entry) << line;
      names.push_back(entry->FFileName + " " + std::to_string(entry->FItemType));
    }
    std::sort(names.begin() + (names.size() > 1 ? 1 : 0), names.end());
    EXPECT_EQ(names, c.names);
  }
  EXPECT_TRUE(fs::is_directory(Root() / "Documents"));
  const auto hidden =
      UnserializeFile(RunCommand(FtpCommand::kList, {{"C:\\"}, {}, {}})->Result()[2]);
  EXPECT_EQ(hidden->FAttr, "H");

  for (const char* refused : {"C:\\..\\", "C:\\Data\\..\\..\\", "D:\\", "C:\\missing\\", "/"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(RunCommand(FtpCommand::kList, {{refused}, {}, {}})->ErrorCode(), 3);
  }
}

TEST_F(FileTransferTest, APosixRootUsesSlashes) {
  temp_.Write("root/Data/a.txt", "abc");
  StartServer({}, true);
  const auto drives = RunCommand(FtpCommand::kList, {{""}, {}, {}});
  EXPECT_EQ(drives->Result(), std::vector<std::string>{"/;0;3;;0;0"});
  const auto data = RunCommand(FtpCommand::kList, {{"/Data/"}, {}, {}});
  ASSERT_EQ(data->Result().size(), 2u);
  EXPECT_EQ(UnserializeFile(data->Result()[1])->FFileName, "/Data/a.txt");
  const auto got =
      RunCommand(FtpCommand::kDownload, {{"/Data/a.txt;3;-1;;0;0"}, {Local(), "/Data"}, {}});
  EXPECT_EQ(got->ErrorCode(), 0);
  EXPECT_EQ(ReadFileBytes(LocalPath() / "a.txt"), "abc");
}

TEST_F(FileTransferTest, ATreeGoesDownAndComesBackUpUnchanged) {
  const std::string big = Pattern(3 * 1024 * 1024 + 17, 1);
  temp_.Write("root/src/a.txt", "alpha");
  temp_.Write("root/src/empty", "");
  temp_.Write("root/src/sub/deeper/big.bin", big);
  fs::create_directories(Root() / "src/emptydir");
  fs::last_write_time(Root() / "src/a.txt",
                      fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{
                          std::chrono::sys_days{std::chrono::year{2010} / 1 / 1}}));
  StartServer();

  const auto down =
      RunCommand(FtpCommand::kDownload, {{"C:\\src;0;-2;;0;0"}, {Local(), "C:\\"}, {}});
  ASSERT_EQ(down->ErrorCode(), 0);
  EXPECT_EQ(ReadFileBytes(LocalPath() / "src/a.txt"), "alpha");
  EXPECT_EQ(ReadFileBytes(LocalPath() / "src/empty"), "");
  EXPECT_EQ(ReadFileBytes(LocalPath() / "src/sub/deeper/big.bin"), big);
  EXPECT_TRUE(fs::is_directory(LocalPath() / "src/emptydir"));
  EXPECT_EQ(fs::last_write_time(LocalPath() / "src/a.txt"),
            fs::last_write_time(Root() / "src/a.txt"));
  EXPECT_EQ(down->BytesTransferred(), static_cast<std::int64_t>(big.size() + 5));
  EXPECT_TRUE(RedLines().empty());
  const TQRVStatusMessage status = down->Status();
  EXPECT_EQ(status.TotalCount, "3" + Format("ftp_op_from", "") + "3");
  EXPECT_EQ(status.Position2, 100u);

  // Up again, into another folder, from the expanded local selection.
  fs::create_directory(Root() / "up");
  const std::vector<std::string> lines = ExpandedSelection(Local() + "src");
  ASSERT_FALSE(lines.empty());
  const auto up = RunCommand(FtpCommand::kUpload, {lines, {Local(), "C:\\up"}, {}});
  ASSERT_EQ(up->ErrorCode(), 0);
  EXPECT_EQ(ReadFileBytes(Root() / "up/src/sub/deeper/big.bin"), big);
  EXPECT_EQ(ReadFileBytes(Root() / "up/src/a.txt"), "alpha");
  EXPECT_TRUE(fs::is_directory(Root() / "up/src/emptydir"));
  EXPECT_EQ(fs::last_write_time(Root() / "up/src/a.txt"),
            fs::last_write_time(Root() / "src/a.txt"));
  EXPECT_TRUE(RedLines().empty());
}

// A link to a folder in an upload is not entered, and not sent as an empty folder either: it
// is logged in red as not copied. The rest arrives.
TEST_F(FileTransferTest, ALinkedLocalFolderIsNotUploaded) {
  temp_.Write("local/src/a.txt", "alpha");
  temp_.Write("local/elsewhere/secret.txt", "s");
  fs::create_directory_symlink(LocalPath() / "elsewhere", LocalPath() / "src/link");
  fs::create_directory(Root() / "up");
  StartServer();
  const std::vector<std::string> lines = ExpandedSelection(Local() + "src");
  ASSERT_FALSE(lines.empty());
  const auto up = RunCommand(FtpCommand::kUpload, {lines, {Local(), "C:\\up"}, {}});
  EXPECT_EQ(ReadFileBytes(Root() / "up/src/a.txt"), "alpha");
  EXPECT_EQ(testing::FolderEntries(Root() / "up/src"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(RedLines(),
            std::vector<std::string>{Format("ftp_op_link_not_copied", Local() + "src/link")});
  EXPECT_EQ(up->ErrorCount(), 1);
}

// A transfer cut in the middle of a file, then run again: the second run keeps what arrived
// (compared by digest) and sends the rest. At most one chunk of what the target already
// holds travels again: the chunk that reaches past the target's end cannot be compared.
TEST_F(FileTransferTest, ASecondRunAfterACutSendsOnlyTheMissingPart) {
  const std::int64_t size = 5 * 1024 * 1024 + 1234;
  const std::string data = Pattern(static_cast<std::size_t>(size), 7);
  const std::int64_t cut = 2 * 1024 * 1024;
  temp_.Write("root/src/big.bin", data);
  temp_.Write("up/big.bin", data);
  fs::create_directory(Root() / "dst");
  answers = {ModalResult::kYesToAll};
  const FtpParams download{{"C:\\src\\big.bin;0;-1;;0;0"}, {Local(), "C:\\src"}, {}};
  const FtpParams upload{
      {(temp_.Path() / "up/big.bin").string() + ";" + std::to_string(size) + ";-1;;0;0"},
      {(temp_.Path() / "up").string(), "C:\\dst"},
      {}};
  const struct {
    const char* name;
    FtpCommand command;
    const FtpParams& params;
    fs::path target;
  } cases[] = {
      {"download", FtpCommand::kDownload, download, LocalPath() / "big.bin"},
      {"upload", FtpCommand::kUpload, upload, Root() / "dst/big.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartServer({"transfer:cut:" + std::to_string(cut)});
    const auto first = RunCommand(c.command, c.params);
    EXPECT_EQ(first->ErrorCode(), 1) << "the session broke off";
    const auto held = static_cast<std::int64_t>(fs::file_size(c.target));
    EXPECT_GE(held, cut - static_cast<std::int64_t>(kChunkSize));
    EXPECT_LT(held, size);

    StartServer();
    const auto second = RunCommand(c.command, c.params);
    EXPECT_EQ(second->ErrorCode(), 0);
    EXPECT_EQ(ReadFileBytes(c.target), data);
    const std::int64_t missing = size - held;
    EXPECT_GE(second->BytesTransferred(), missing);
    EXPECT_LE(second->BytesTransferred(), missing + static_cast<std::int64_t>(kChunkSizeAfterSkip));
    EXPECT_EQ(second->BytesTransferred() + second->BytesInPlace(), size);
  }
}

TEST_F(FileTransferTest, OverwriteAnswersHoldForTheWholeOperation) {
  for (const char* name : {"a", "b", "c"}) {
    temp_.Write(std::string("root/src/") + name, std::string("new ") + name);
    temp_.Write(std::string("local/") + name, "old");
  }
  StartServer();
  answers = {ModalResult::kYes, ModalResult::kNoToAll};
  const auto thread =
      RunCommand(FtpCommand::kDownload,
                 {{"C:\\src\\a;0;-1;;0;0", "C:\\src\\b;0;-1;;0;0", "C:\\src\\c;0;-1;;0;0"},
                  {Local(), "C:\\src\\"},
                  {}});
  EXPECT_EQ(thread->ErrorCode(), 0);
  EXPECT_EQ(questions.size(), 2u) << "c is kept without a question";
  EXPECT_EQ(ReadFileBytes(LocalPath() / "a"), "new a");
  EXPECT_EQ(ReadFileBytes(LocalPath() / "b"), "old");
  EXPECT_EQ(ReadFileBytes(LocalPath() / "c"), "old");
  EXPECT_EQ(thread->FileExceptions(), (std::vector<std::string>{"C:\\src\\b", "C:\\src\\c"}));
}

// The server peer's fault mode adds a folder and a file to a download that were not chosen:
// outside the source folder, or beside the chosen file inside it. The console refuses both in
// red and writes nothing but what was chosen.
TEST_F(FileTransferTest, AHostileServerCannotWriteOutsideTheTargetFolder) {
  temp_.Write("root/src/ok.txt", "fine");
  fs::create_directory(LocalPath() / "target");
  for (const char* kind :
       {"dotdot-backslash", "dotdot-slash", "other-drive", "absolute", "unc", "sibling"}) {
    SCOPED_TRACE(kind);
    log.clear();
    StartServer({std::string("hostile-paths:") + kind});
    const auto thread = RunCommand(
        FtpCommand::kDownload,
        {{"C:\\src\\ok.txt;0;-1;;0;0"}, {(LocalPath() / "target").string(), "C:\\src"}, {}});
    EXPECT_EQ(thread->ErrorCode(), 0);
    EXPECT_EQ(thread->ErrorCount(), 2);
    ASSERT_EQ(RedLines().size(), 2u);
    for (const std::string& line : RedLines()) {
      EXPECT_EQ(line.rfind(Format("ftp_op_path_outside_folder", ""), 0), 0u) << line;
    }
    EXPECT_EQ(testing::FolderEntries(LocalPath() / "target"), std::vector<std::string>{"ok.txt"});
    EXPECT_EQ(testing::FolderEntries(LocalPath()), std::vector<std::string>{"target"});
    EXPECT_EQ(testing::FolderEntries(temp_.Path()), (std::vector<std::string>{"local", "root"}));
  }
}

TEST_F(FileTransferTest, ASessionThatCannotBeOpenedOrBreaksEndsWithResultOne) {
  StartServer();
  ASSERT_EQ(RunCommand(FtpCommand::kList, {{""}, {}, {}})->ErrorCode(), 0);
  StopServer();  // nobody listens on the port any more
  EXPECT_EQ(RunCommand(FtpCommand::kList, {{""}, {}, {}})->ErrorCode(), 1);
  StartServer({"session-code:cut"});
  EXPECT_EQ(RunCommand(FtpCommand::kList, {{""}, {}, {}})->ErrorCode(), 1);
  EXPECT_TRUE(log.empty()) << "no log line for a session that could not be opened";
}

}  // namespace
}  // namespace qrv
