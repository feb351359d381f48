// Owner-only folders and atomic replacement of files.
#include "core/platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/base/error.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;

// Read and write for the owner and nothing else, with no execute bit and no group or others bits:
// the mode every atomically written file must end with.
constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

fs::perms PermissionsOf(const fs::path& path) {
  // Masking with perms::mask keeps only the permission bits, so the tests compare modes alone.
  return fs::status(path).permissions() & fs::perms::mask;
}

TEST(WriteFileAtomicallyTest, CreatesOwnerOnlyFileWithExactBytes) {
  testing::TempFolder temp;
  const fs::path path = temp.Path() / "config_3.xml";
  // The explicit length of 10 keeps the embedded zero bytes that the C-string constructor would
  // stop at, so the byte-for-byte check also shows the writer neither stops at a zero nor changes
  // the CR and LF bytes.
  const std::string bytes("\xFF\xFE<\0a\0\r\0\n\0", 10);
  platform::WriteFileAtomically(path, bytes);
  EXPECT_EQ(testing::ReadFileBytes(path), bytes);
  EXPECT_EQ(PermissionsOf(path), kOwnerReadWrite);
  // A single entry in the folder shows that no temporary file is left beside the target after a
  // successful write.
  EXPECT_EQ(testing::FolderEntries(temp.Path()), std::vector<std::string>{"config_3.xml"});
}

TEST(WriteFileAtomicallyTest, ReplacesAWorldReadableFileWithAnOwnerOnlyOne) {
  testing::TempFolder temp;
  const fs::path path = temp.Path() / "connections.xml";
  // The old contents are longer than the new, so a write in place that kept a tail of old bytes
  // would fail the check below.
  testing::WriteFileBytes(path, "old contents that are longer than the new ones");
  // Group and others can read the old file, yet the result must be owner-only, so the new mode is
  // not taken from the file being replaced.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  platform::WriteFileAtomically(path, "new");
  EXPECT_EQ(testing::ReadFileBytes(path), "new");
  EXPECT_EQ(PermissionsOf(path), kOwnerReadWrite);
  EXPECT_EQ(testing::FolderEntries(temp.Path()), std::vector<std::string>{"connections.xml"});
}

TEST(WriteFileAtomicallyTest, EmptyContents) {
  testing::TempFolder temp;
  const fs::path path = temp.Path() / "empty";
  // Empty contents still create the file, with a size of zero.
  platform::WriteFileAtomically(path, "");
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(WriteFileAtomicallyTest, FailureLeavesOldFileAndNoTemporary) {
  testing::TempFolder temp;
  // A folder where the file should be: the final rename fails after the data was written.
  const fs::path blocked = temp.Path() / "blocked";
  fs::create_directory(blocked);
  testing::WriteFileBytes(blocked / "inside", "kept");
  try {
    platform::WriteFileAtomically(blocked, "new");
    FAIL() << "writing over a folder must fail";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::kFileError);
    // The caught error carries the non-zero operating-system code of the failed step.
    EXPECT_NE(error.OsError(), 0);
  }
  EXPECT_EQ(testing::ReadFileBytes(blocked / "inside"), "kept");
  // Only the folder remains, so the temporary written before the failed rename has been removed.
  EXPECT_EQ(testing::FolderEntries(temp.Path()), std::vector<std::string>{"blocked"});
}

TEST(WriteFileAtomicallyTest, MissingFolderIsAFileError) {
  testing::TempFolder temp;
  try {
    // The parent folder is not created on the way, and a missing folder fails as a file error.
    platform::WriteFileAtomically(temp.Path() / "no such folder" / "file", "x");
    FAIL() << "a missing folder must fail";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::kFileError);
  }
}

// Every missing level, the outer folder as well as the inner one, is created with owner_all: read,
// write and search for the owner only.
TEST(EnsureFolderExistsTest, CreatesMissingParentsOwnerOnly) {
  testing::TempFolder temp;
  const fs::path outer = temp.Path() / "share";
  const fs::path inner = outer / "Quorvane Files";
  platform::EnsureFolderExists(inner);
  EXPECT_TRUE(fs::is_directory(inner));
  EXPECT_EQ(PermissionsOf(outer), fs::perms::owner_all);
  EXPECT_EQ(PermissionsOf(inner), fs::perms::owner_all);
}

TEST(EnsureFolderExistsTest, LeavesExistingFolderAlone) {
  testing::TempFolder temp;
  const fs::path folder = temp.Path() / "shared";
  fs::create_directory(folder);
  // These group bits must survive, because an existing folder is neither narrowed nor emptied.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  testing::WriteFileBytes(folder / "file", "x");
  platform::EnsureFolderExists(folder);
  EXPECT_EQ(PermissionsOf(folder),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(testing::ReadFileBytes(folder / "file"), "x");
}

TEST(EnsureFolderExistsTest, FileInTheWayIsAFileError) {
  testing::TempFolder temp;
  testing::WriteFileBytes(temp.Path() / "plain", "x");
  // Both the plain file itself and a path that uses it as a parent must fail, and the file must
  // keep its contents.
  for (const fs::path& folder : {temp.Path() / "plain", temp.Path() / "plain" / "below"}) {
    SCOPED_TRACE(folder.string());
    try {
      platform::EnsureFolderExists(folder);
      FAIL() << "a file in the way must fail";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::kFileError);
    }
  }
  EXPECT_EQ(testing::ReadFileBytes(temp.Path() / "plain"), "x");
}

// A rename in the file manager: the new name must never replace what is already there.
TEST(RenameNoReplaceTest, RefusesAnExistingTargetAndKeepsBothEntries) {
  testing::TempFolder temp;
  struct Case {
    const char* what;
    bool targetIsFolder;
  } const cases[] = {{"onto a file", false}, {"onto a folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path from = temp.Path() / "a.txt";
    const fs::path to = temp.Path() / "b";
    // Both cases use the same two names in one folder, so what the previous case left is removed
    // first; otherwise the file left at b would block the folder case.
    fs::remove_all(from);
    fs::remove_all(to);
    testing::WriteFileBytes(from, "source");
    if (c.targetIsFolder) {
      fs::create_directory(to);
    } else {
      testing::WriteFileBytes(to, "target");
    }
    // The error code comes back through the optional pointer and is compared with errno values.
    int error = 0;
    EXPECT_FALSE(platform::RenameNoReplace(from, to, &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(testing::ReadFileBytes(from), "source");
    // A folder target has no bytes to read, so only a file target's contents are checked.
    if (!c.targetIsFolder) {
      EXPECT_EQ(testing::ReadFileBytes(to), "target");
    }
  }
}

TEST(RenameNoReplaceTest, RenamesFilesAndFoldersToFreeNames) {
  testing::TempFolder temp;
  testing::WriteFileBytes(temp.Path() / "a.txt", "source");
  fs::create_directory(temp.Path() / "dir");
  testing::WriteFileBytes(temp.Path() / "dir" / "inner", "x");
  // The error pointer may be left out, and success is reported by the return value alone.
  EXPECT_TRUE(platform::RenameNoReplace(temp.Path() / "a.txt", temp.Path() / "c.txt"));
  EXPECT_TRUE(platform::RenameNoReplace(temp.Path() / "dir", temp.Path() / "moved"));
  EXPECT_EQ(testing::FolderEntries(temp.Path()), (std::vector<std::string>{"c.txt", "moved"}));
  EXPECT_EQ(testing::ReadFileBytes(temp.Path() / "moved" / "inner"), "x");
  int error = 0;
  // A missing source fails with ENOENT rather than EEXIST, so a caller can tell the two refusals
  // apart.
  EXPECT_FALSE(platform::RenameNoReplace(temp.Path() / "gone", temp.Path() / "d", &error));
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace qrv
