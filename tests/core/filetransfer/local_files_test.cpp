// The local side: entries of local files with their attributes and dates, folder listings,
// the expansion of a selection, and SetTime.
#include "core/filetransfer/local_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::TempFolder;

// from_sys turns a system-clock time into the file clock that last_write_time uses.
void SetWriteTime(const fs::path& path, sys_seconds time) {
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(time));
}

// Gives the FFileName of each entry in list order, so the tests can compare listings as plain
// strings.
std::vector<std::string> Names(const std::vector<TQRVFile>& list) {
  std::vector<std::string> names;
  for (const TQRVFile& entry : list)
    names.push_back(entry.FFileName);
  return names;
}

// Each entry's size, type and attribute letters are checked: "H" for a dot-name, "R" when the
// owner cannot write, and an empty string otherwise. A folder is given size 0.
TEST(LocalFilesTest, DescribesFilesAndFoldersWithTheirAttributesAndDates) {
  TempFolder temp;
  const std::string base = temp.Path().string() + "/";
  temp.Write("plain.txt", "12345");
  temp.Write(".hidden", "");
  temp.Write("locked.txt", "x");
  // Removing owner write is what must produce the "R" attribute.
  fs::permissions(temp.Path() / "locked.txt", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory(temp.Path() / "folder");
  // 2010-01-01 12:00, checked below as a day count.
  SetWriteTime(temp.Path() / "plain.txt", sys_days{2010y / 1 / 1} + 12h);

  const struct {
    const char* name;
    std::int32_t type;
    std::int64_t size;
    const char* attr;
  } cases[] = {
      {"plain.txt", kItemFile, 5, ""},
      {".hidden", kItemFile, 0, "H"},
      {"locked.txt", kItemFile, 1, "R"},
      {"folder", kItemFolder, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQRVFile entry;
    ASSERT_TRUE(LoadFileInfo(base + c.name, entry));
    EXPECT_EQ(entry.FFileName, base + c.name);
    EXPECT_EQ(entry.FItemType, c.type);
    EXPECT_EQ(entry.FSize, c.size);
    EXPECT_EQ(entry.FAttr, c.attr);
    // Only a non-zero creation date is required, since the file system sets that date itself.
    EXPECT_FALSE(entry.FCreateDate.IsZero());
  }
  TQRVFile plain;
  ASSERT_TRUE(LoadFileInfo(base + "plain.txt", plain));
  // The test pairs 2010-01-01 12:00 with 40179.5; the .5 is the twelve hours as a fraction of a
  // day.
  EXPECT_EQ(plain.FModifDate.Days(), 40179.5);

  TQRVFile none;
  EXPECT_FALSE(LoadFileInfo(base + "missing", none));
  // A name that ends in a delimiter is refused even though the folder exists.
  EXPECT_FALSE(LoadFileInfo(base + "folder/", none)) << "a trailing delimiter names no entry";
}

TEST(LocalFilesTest, ListsTheDrivesAndFolders) {
  std::vector<TQRVFile> list;
  // An empty path lists the roots. "/" comes first, and every root ends in '/'.
  ASSERT_TRUE(ListDirectory("", list));
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().FFileName, "/");
  EXPECT_EQ(list.front().FItemType, kItemFixedDrive);
  for (const TQRVFile& drive : list) {
    EXPECT_EQ(drive.FFileName.back(), '/');
    // Only the three type numbers allowed here may appear for a root.
    EXPECT_TRUE(drive.FItemType == 2 || drive.FItemType == 3 || drive.FItemType == 5);
  }
  std::vector<TQRVFile> computer;
  // ":COMPUTER:" and GetLogicalDriveList must give the same names, in the same order, as the empty
  // path.
  ASSERT_TRUE(ListDirectory(":COMPUTER:", computer));
  EXPECT_EQ(Names(computer), Names(list));
  std::vector<std::string> roots;
  ASSERT_TRUE(GetLogicalDriveList(roots));
  EXPECT_EQ(roots, Names(list));

  TempFolder temp;
  temp.Write("a", "1");
  temp.Write("sub/b", "2");
  const std::string folder = temp.Path().string() + "/";
  // A folder listing starts with ".." and lists only direct children, so sub/b is absent. The
  // children come in no fixed order, which is why they are sorted.
  ASSERT_TRUE(ListDirectory(folder, list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].FFileName, "..");
  EXPECT_EQ(list[0].FItemType, kItemParent);
  std::vector<std::string> names = Names({list.begin() + 1, list.end()});
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{folder + "a", folder + "sub"}));

  // Without the trailing delimiter the call fails and leaves the list empty, even though it held
  // the earlier listing.
  EXPECT_FALSE(ListDirectory(temp.Path().string(), list)) << "without its delimiter";
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(ListDirectory(folder + "missing/", list));
}

// The expected 7 names are lone.txt and top in input order, followed by the 5 entries below top:
// x, y, deep.txt, f.txt and the link loop.
TEST(LocalFilesTest, ExpandsFoldersDepthFirstEachBeforeItsContents) {
  TempFolder temp;
  const std::string base = temp.Path().string() + "/";
  temp.Write("top/x/y/deep.txt", "d");
  temp.Write("top/x/f.txt", "f");
  temp.Write("lone.txt", "l");
  // loop points back at top, so following it would never end.
  fs::create_directory_symlink(temp.Path() / "top", temp.Path() / "top/x/loop");

  TQRVFile top, lone;
  ASSERT_TRUE(LoadFileInfo(base + "top", top));
  ASSERT_TRUE(LoadFileInfo(base + "lone.txt", lone));
  std::vector<std::string> visited;
  std::vector<TQRVFile> list;
  ASSERT_TRUE(BuildFileList({lone, top}, list,
                            [&](const platform::FolderEntry& found, const std::string& folder) {
                              visited.push_back(folder + found.name);
                            }));
  const std::vector<std::string> names = Names(list);
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[0], base + "lone.txt");
  EXPECT_EQ(names[1], base + "top");
  const auto at = [&](const std::string& name) {
    // Gives the index of a name, or names.size() when it is absent, so the EXPECT_LT on loop
    // checks only that it is present.
    return std::find(names.begin(), names.end(), base + name) - names.begin();
  };
  EXPECT_LT(at("top/x"), at("top/x/f.txt"));
  EXPECT_LT(at("top/x"), at("top/x/y"));
  EXPECT_LT(at("top/x/y"), at("top/x/y/deep.txt"));
  EXPECT_LT(at("top/x/loop"), static_cast<std::ptrdiff_t>(names.size())) << "the link is listed";
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.find("loop/") != n.npos; }),
            0)
      << "but not entered";
  // The callback is not called for the two selected entries themselves, only for what lies below
  // top.
  EXPECT_EQ(visited.size(), 5u) << "the callback saw every entry below the folder";

  std::vector<TQRVFile> empty;
  // An empty selection is reported as a failure.
  EXPECT_FALSE(BuildFileList({}, empty));
}

// 40179.75 is the same day as 40179.5 above, at 18:00, which is what the file on disk must show
// afterwards.
TEST(LocalFilesTest, SetTimeWritesTheModificationDateOfFilesOnly) {
  TempFolder temp;
  const std::string file = temp.Write("f", "x").string();
  const std::string readOnly = temp.Write("r", "x").string();
  fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory(temp.Path() / "d");
  // The folder's time and the read-only file's time are taken before any SetTime call, so any
  // later change shows.
  const auto before = fs::last_write_time(temp.Path() / "d");
  const auto readOnlyBefore = fs::last_write_time(readOnly);

  // The folder is named with a trailing "/"; SetTime must leave its time alone.
  for (const std::string& path : {file, readOnly, temp.Path().string() + "/d/"}) {
    TQRVFile entry;
    entry.FFileName = path;
    entry.FModifDate = DateTime(40179.75);
    entry.FCreateDate = DateTime(40179.0);
    entry.SetTime();
  }
  EXPECT_EQ(fs::file_time_type::clock::to_sys(fs::last_write_time(file)),
            sys_days{2010y / 1 / 1} + 18h);
  // The rule is "only files that can be opened for writing"; the super-user can open any.
  if (!std::ofstream(readOnly, std::ios::app).is_open()) {
    EXPECT_EQ(fs::last_write_time(readOnly), readOnlyBefore) << "it cannot be opened for writing";
  }
  EXPECT_EQ(fs::last_write_time(temp.Path() / "d"), before) << "folders keep their times";

  // A zero date becomes the current time first.
  TQRVFile zero;
  zero.FFileName = file;
  const auto start = system_clock::now();
  zero.SetTime();
  EXPECT_FALSE(zero.FModifDate.IsZero());
  EXPECT_FALSE(zero.FCreateDate.IsZero());
  // The start time is floored to milliseconds, so a file system that keeps coarser times still
  // passes.
  EXPECT_GE(fs::file_time_type::clock::to_sys(fs::last_write_time(file)),
            floor<milliseconds>(start));

  TQRVFile missing;
  missing.FFileName = temp.Path().string() + "/missing";
  // For a missing file the dates stay zero, so the zero-to-now step is not taken.
  missing.SetTime();
  EXPECT_FALSE(fs::exists(missing.FFileName)) << "nothing is created";
  EXPECT_TRUE(missing.FModifDate.IsZero());
}

}  // namespace
}  // namespace qrv
