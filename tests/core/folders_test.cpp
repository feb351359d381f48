// Choosing the data folder and the program folder.
#include "core/platform/folders.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;

struct DataFolderCase {
  const char* what;
  platform::DataFolderSources sources;
  fs::path expected;
};

TEST(DataFolderTest, OverrideThenEnvironmentThenUserDataHome) {
  // Sources are given as override, environment value and per-user folder; the first nonempty one
  // wins, and only the per-user folder gets the program's subfolder appended.
  const DataFolderCase cases[] = {
      {"everything set: --data-dir wins",
       {"/opt/override", "/env/data", "/home/u/.local/share"},
       "/opt/override"},
      {"no override: $QUORVANE_DATA_DIR", {"", "/env/data", "/home/u/.local/share"}, "/env/data"},
      {"only the per-user folder",
       {"", "", "/home/u/.local/share"},
       "/home/u/.local/share/Quorvane Files"},
      {"a relative override is kept as given", {"data", "", ""}, "data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::ChooseDataFolder(c.sources), c.expected);
  }
}

// Reaching FAIL means nothing was thrown; an exception other than Error escapes the catch and
// fails the test too.
TEST(DataFolderTest, NothingSetIsAFileError) {
  try {
    platform::ChooseDataFolder({});
    FAIL() << "no source must fail";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::kFileError);
  }
}

TEST(DataFolderTest, OverrideNeedsNoEnvironment) {
  // With an override given, the result is that path unchanged.
  EXPECT_EQ(platform::DataFolder(fs::path("/tmp/given")), fs::path("/tmp/given"));
}

TEST(ProgramFolderTest, InstalledBuildTreeAndOverride) {
  // Each layout is built as real folders inside a temporary folder, so the existence checks have
  // something to find.
  testing::TempFolder temp;
  const fs::path prefix = temp.Path() / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "quorvane");
  const fs::path buildTree = temp.Path() / "build" / "src" / "viewer";
  fs::create_directories(buildTree);
  const fs::path binWithoutShare = temp.Path() / "other" / "bin";
  fs::create_directories(binWithoutShare);

  // A bin folder with the program's share subfolder beside it maps to that share folder; any other
  // folder is used as is, and an override wins over both.
  EXPECT_EQ(platform::ChooseProgramFolder(std::nullopt, prefix / "bin"),
            prefix / "share" / "quorvane");
  EXPECT_EQ(platform::ChooseProgramFolder(std::nullopt, buildTree), buildTree);
  EXPECT_EQ(platform::ChooseProgramFolder(std::nullopt, binWithoutShare), binWithoutShare);
  EXPECT_EQ(platform::ChooseProgramFolder(fs::path("/given"), prefix / "bin"), "/given");
}

TEST(ProgramFolderTest, RunningExecutableFolderHoldsThisTest) {
  const auto folder = platform::RunningExecutableFolder();
  ASSERT_TRUE(folder.has_value());
  // The test binary must sit in the folder found, and ProgramFolder without an override must agree
  // with it.
  EXPECT_TRUE(fs::exists(*folder / "platform_tests")) << folder->string();
  EXPECT_EQ(platform::ProgramFolder(), *folder);
}

}  // namespace
}  // namespace qrv
