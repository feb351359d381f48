// Temporary folders of drags out of the remote side: where and how they are made, and that
// removing them takes their contents but never what a link inside points to.
#include "core/dnd/dnd_temp_folder.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/base/error.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;

// Each call creates a new folder under data/DnD, named as an uppercase GUID in braces, and returns
// its path with a trailing separator. Both DnD and the new folder must grant access to their owner
// only.
TEST(DnDTempFolderTest, MadeOwnerOnlyBelowTheDataFolder) {
  testing::TempFolder temp;
  const fs::path data = temp.Path() / "data";
  const std::string first = MakeDnDTempPath(data);
  const std::string second = MakeDnDTempPath(data);
  EXPECT_NE(first, second);
  const std::regex shape(
      std::regex_replace((data / "DnD").string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      R"(/\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}/)");
  EXPECT_TRUE(std::regex_match(first, shape)) << first;
  for (const fs::path& folder : {data / "DnD", fs::path(first)}) {
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
}

// If data/DnD is a link to another folder, MakeDnDTempPath throws, and nothing is created in the
// folder the link points to.
TEST(DnDTempFolderTest, ALinkInPlaceOfTheDnDFolderIsRefused) {
  testing::TempFolder temp;
  fs::create_directories(temp.Path() / "data");
  fs::create_directories(temp.Path() / "elsewhere");
  fs::create_directory_symlink(temp.Path() / "elsewhere", temp.Path() / "data/DnD");
  EXPECT_THROW(MakeDnDTempPath(temp.Path() / "data"), Error);
  EXPECT_TRUE(testing::FolderEntries(temp.Path() / "elsewhere").empty());
}

// DnDTempFolders remembers each folder that Make creates and removes them all when it goes out of
// scope. Links inside are removed as links, so the files outside survive and DnD itself is left
// empty.
TEST(DnDTempFolderTest, RemovedWithContentsButNotThroughLinks) {
  testing::TempFolder temp;
  temp.Write("outside/keep.txt", "keep");
  std::vector<std::string> made;
  {
    DnDTempFolders folders(temp.Path() / "data");
    made.push_back(folders.Make());
    made.push_back(folders.Make());
    temp.Write(fs::path(made[0]) / "sub/file.txt", "downloaded");
    fs::create_directory_symlink(temp.Path() / "outside", fs::path(made[0]) / "sub/link");
    fs::create_symlink(temp.Path() / "outside/keep.txt", fs::path(made[1]) / "file-link");
    EXPECT_EQ(folders.Folders(), made);
    // `made[0] + "sub"` works because the returned path already ends in a separator.
    EXPECT_EQ(ListFolderEntries(made[0]), std::vector<std::string>{made[0] + "sub"});
  }
  // symlink_status also catches a folder left behind as a link, which plain exists would follow.
  for (const std::string& folder : made)
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder))) << folder;
  EXPECT_EQ(testing::ReadFileBytes(temp.Path() / "outside/keep.txt"), "keep");
  EXPECT_TRUE(testing::FolderEntries(temp.Path() / "data/DnD").empty());
}

}  // namespace
}  // namespace qrv
