// The local delete: a whole selection, the exceptions of a move, only what a move copied,
// links to folders, and the questions and messages before anything is deleted.
#include "core/filetransfer/local_delete.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ftp_harness.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using test::LogLine;
using testing::TempFolder;

// The callbacks record what DeleteLocalFiles logs, reports and asks. Every question returns
// answer, which tests set before the call.
class LocalDeleteTest : public ::testing::Test {
 protected:
  LocalDeleteTest() {
    // The lambdas capture this, so they write into this fixture's own vectors for the whole test.
    callbacks.log = [this](const std::string& text, LogColor color) {
      log.push_back({text, color});
    };
    callbacks.message = [this](MessageKind kind, const std::string& text) {
      messages.emplace_back(kind, text);
    };
    callbacks.question = [this](const FtpQuestion& question) {
      questions.push_back(question.text);
      // One answer serves every question a call asks. The default kNo declines.
      return answer;
    };
  }
  // Joins the temporary folder and name with "/", so Path("tree/a") names a file below the test
  // folder.
  std::string Path(const std::string& name) const { return temp.Path().string() + "/" + name; }
  // File and Folder entries differ only in the two fields after the path ("1;-1" against "0;-2").
  // The remaining fields are the same for both.
  std::string File(const std::string& name) const { return Path(name) + ";1;-1;;0;0"; }
  std::string Folder(const std::string& name) const { return Path(name) + ";0;-2;;0;0"; }
  // A red line marks an error, so an empty result means the deletion reported no failure.
  std::vector<std::string> RedLines() const {
    std::vector<std::string> red;
    for (const LogLine& line : log) {
      if (line.color == kLogRed) red.push_back(line.text);
    }
    return red;
  }
  std::string Format(std::string_view key, const std::string& path) const {
    return test::EnglishTexts().Format(key, path);
  }

  // Removed with the fixture, so each test starts in an empty folder.
  TempFolder temp;
  LocalDeleteCallbacks callbacks;
  std::vector<LogLine> log;
  std::vector<std::pair<MessageKind, std::string>> messages;
  std::vector<std::string> questions;
  // Reassigning it between calls lets one test try both answers.
  ModalResult answer = ModalResult::kNo;
};

// The argument is {selection, exceptions, copied}, and nullopt for copied means the whole
// selection goes. The log is searched for a navy line for a folder and a green line for a file;
// only their presence is checked, not their order.
TEST_F(LocalDeleteTest, DeletesContentsBeforeTheirFolders) {
  temp.Write("tree/a/b.txt", "b");
  temp.Write("tree/c.txt", "c");
  temp.Write("single.txt", "s");
  EXPECT_EQ(DeleteLocalFiles({{Folder("tree"), File("single.txt")}, {}, std::nullopt},
                             test::EnglishTexts(), callbacks),
            LocalDeleteOutcome::kDeleted);
  EXPECT_TRUE(testing::FolderEntries(temp.Path()).empty());
  EXPECT_TRUE(RedLines().empty());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      LogLine{Format("ftp_op_directory_was_deleted", Path("tree/a")), kLogNavy}),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      LogLine{Format("ftp_op_file_was_deleted", Path("tree/a/b.txt")), kLogGreen}),
            log.end());
}

// Keeping tree/a/keep.txt must keep tree/a and tree too, while tree/other, which holds no
// exception, goes completely.
TEST_F(LocalDeleteTest, KeepsExceptionsAndEveryFolderAboveThem) {
  temp.Write("tree/a/keep.txt", "k");
  temp.Write("tree/a/go.txt", "g");
  temp.Write("tree/other/go.txt", "g");
  EXPECT_EQ(DeleteLocalFiles({{Folder("tree")}, {Path("tree/a/keep.txt")}, std::nullopt},
                             test::EnglishTexts(), callbacks),
            LocalDeleteOutcome::kDeleted);
  EXPECT_TRUE(fs::exists(Path("tree/a/keep.txt")));
  EXPECT_FALSE(fs::exists(Path("tree/a/go.txt")));
  EXPECT_FALSE(fs::exists(Path("tree/other")));
  // Folders that stay because of an exception must not be tried and then reported in red.
  EXPECT_TRUE(RedLines().empty()) << "kept folders are not attempted";
}

// With a copied list, only the listed files may go. A file that failed, one that appeared later,
// and the target of a folder link must all stay.
TEST_F(LocalDeleteTest, AMoveDeletesOnlyWhatReachedTheServer) {
  temp.Write("tree/copied.txt", "c");
  temp.Write("tree/sub/failed.txt", "f");
  temp.Write("tree/sub2/copied2.txt", "c");
  temp.Write("tree/new.txt", "appeared after the upload");
  fs::create_directory(temp.Path() / "elsewhere");
  temp.Write("elsewhere/precious.txt", "p");
  // A link inside the tree points at a folder outside it. The copied list names a file through the
  // link, and that file must still survive.
  fs::create_directory_symlink(temp.Path() / "elsewhere", temp.Path() / "tree/link");
  const std::vector<std::string> copied = {Path("tree/copied.txt") + ";1;-1;;0;0",
                                           Path("tree/sub2/copied2.txt") + ";1;-1;;0;0",
                                           Path("tree/link/precious.txt") + ";1;-1;;0;0"};
  EXPECT_EQ(DeleteLocalFiles({{Folder("tree")}, {}, copied}, test::EnglishTexts(), callbacks),
            LocalDeleteOutcome::kDeleted);
  EXPECT_FALSE(fs::exists(Path("tree/copied.txt")));
  // tree/sub2 held only a copied file, so once it is empty the folder itself goes. tree/sub stays
  // because failed.txt was not copied.
  EXPECT_FALSE(fs::exists(Path("tree/sub2")));
  EXPECT_TRUE(fs::exists(Path("tree/sub/failed.txt")));
  EXPECT_TRUE(fs::exists(Path("tree/new.txt")));
  // The link itself stays and is still a link.
  EXPECT_TRUE(fs::is_symlink(Path("tree/link")));
  EXPECT_TRUE(fs::exists(Path("elsewhere/precious.txt")));
  EXPECT_TRUE(RedLines().empty());
}

// File names that differ only in case are two files here: what is kept and what was copied
// is named exactly ("A.txt" must not go because "a.txt" arrived).
TEST_F(LocalDeleteTest, NamesDifferingInCaseAreDifferentFiles) {
  // Both names are written as separate files, which needs a file system that tells case apart.
  temp.Write("tree/a.txt", "copied");
  temp.Write("tree/A.txt", "not copied");
  temp.Write("tree/keep.txt", "an exception");
  temp.Write("tree/KEEP.txt", "no exception");
  const std::vector<std::string> copied = {Path("tree/a.txt") + ";1;-1;;0;0",
                                           Path("tree/KEEP.txt") + ";1;-1;;0;0"};
  EXPECT_EQ(DeleteLocalFiles({{Folder("tree")}, {Path("tree/keep.txt")}, copied},
                             test::EnglishTexts(), callbacks),
            LocalDeleteOutcome::kDeleted);
  EXPECT_FALSE(fs::exists(Path("tree/a.txt")));
  EXPECT_TRUE(fs::exists(Path("tree/A.txt")));
  EXPECT_TRUE(fs::exists(Path("tree/keep.txt")));
  EXPECT_FALSE(fs::exists(Path("tree/KEEP.txt")));
}

// Missing entries are gathered into one question, asked before anything is deleted. Its text is
// the heading, a blank line, one line per missing entry joined by CR, another blank line, and the
// prompt.
TEST_F(LocalDeleteTest, MissingEntriesAskFirst) {
  temp.Write("here.txt", "h");
  const std::vector<std::string> items = {File("here.txt"), File("gone.txt"), Folder("nodir")};
  const std::string question =
      test::EnglishTexts().Text("ftp_op_some_errors_occurred_while_operation") + "\r\r" +
      Format("ftp_op_file_not_found", Path("gone.txt")) + "\r" +
      Format("ftp_op_directory_not_found", Path("nodir")) + "\r\r" +
      test::EnglishTexts().Text("ftp_op_continue_deleting");

  answer = ModalResult::kNo;
  // Declining deletes nothing, not even the entry that exists.
  EXPECT_EQ(DeleteLocalFiles({items, {}, std::nullopt}, test::EnglishTexts(), callbacks),
            LocalDeleteOutcome::kDeclined);
  EXPECT_EQ(questions, std::vector<std::string>{question});
  EXPECT_TRUE(fs::exists(Path("here.txt")));

  answer = ModalResult::kYes;
  // With kYes the same selection goes ahead, and the file that exists is deleted.
  EXPECT_EQ(DeleteLocalFiles({items, {}, std::nullopt}, test::EnglishTexts(), callbacks),
            LocalDeleteOutcome::kDeleted);
  EXPECT_FALSE(fs::exists(Path("here.txt")));
}

TEST_F(LocalDeleteTest, NothingToDeleteIsReported) {
  // A string that is not an entry gives an information message and kNothingToDo.
  EXPECT_EQ(DeleteLocalFiles({{"not an entry"}, {}, std::nullopt}, test::EnglishTexts(), callbacks),
            LocalDeleteOutcome::kNothingToDo);
  answer = ModalResult::kYes;
  // Even with kYes, a selection whose only entry is missing leaves nothing to delete; this gives
  // the warning that follows the information message in messages.
  EXPECT_EQ(DeleteLocalFiles({{File("gone")}, {}, std::nullopt}, test::EnglishTexts(), callbacks),
            LocalDeleteOutcome::kNothingToDo);
  EXPECT_EQ(
      messages,
      (std::vector<std::pair<MessageKind, std::string>>{
          {MessageKind::kInformation,
           test::EnglishTexts().Text("ftp_op_cannot_find_files_to_continue")},
          {MessageKind::kWarning, test::EnglishTexts().Text("ftp_op_unable_to_build_file_list")},
      }));
}

}  // namespace
}  // namespace qrv
