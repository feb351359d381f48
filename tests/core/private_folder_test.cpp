// The folder of the single-instance socket: $XDG_RUNTIME_DIR when only this user can open
// it, else a folder of our own in the temporary folder, never one that others can open.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/platform/private_folder.h"
#include "support/temp_folder.h"

namespace qrv::platform {
namespace {

namespace fs = std::filesystem;

// Points an environment variable elsewhere for one test and puts it back afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PrivateFolderTest, RuntimeFolderWhenPrivate) {
  testing::TempFolder temp;
  const fs::path runtime = temp.Path() / "runtime";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ScopedVariable variable("XDG_RUNTIME_DIR", runtime.string());
  EXPECT_TRUE(IsPrivateFolder(runtime));
  EXPECT_EQ(PrivateRuntimeFolder(), runtime);
}

TEST(PrivateFolderTest, OpenOrMissingRuntimeFolderFallsBackToOurOwn) {
  testing::TempFolder temp;
  const fs::path open = temp.Path() / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  std::string error;
  EXPECT_FALSE(IsPrivateFolder(open, &error));
  EXPECT_NE(error.find("other users"), std::string::npos) << error;

  const fs::path link = temp.Path() / "link";
  fs::create_directory_symlink(temp.Path(), link);
  EXPECT_FALSE(IsPrivateFolder(link));
  EXPECT_FALSE(IsPrivateFolder(temp.Path() / "missing"));

  // The fallback lives in the temporary folder, which the test points at its own.
  ScopedVariable tmp("TMPDIR", temp.Path().string());
  for (const std::string& runtime : {open.string(), std::string("relative"), std::string()}) {
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime);
    const std::optional<fs::path> folder = PrivateRuntimeFolder(&error);
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(folder->parent_path(), temp.Path());
    EXPECT_TRUE(IsPrivateFolder(*folder));
  }

  // A folder of ours left open is narrowed; one that is a link is refused. The runtime
  // folder of the session running the test is left alone: only the fallback is touched.
  ScopedVariable noRuntime("XDG_RUNTIME_DIR", "");
  const fs::path own = *PrivateRuntimeFolder();
  ASSERT_EQ(own.parent_path(), temp.Path());
  fs::permissions(own, fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(PrivateRuntimeFolder(), own);
  EXPECT_TRUE(IsPrivateFolder(own));
  fs::remove(own);
  fs::create_directory_symlink(open, own);
  EXPECT_FALSE(PrivateRuntimeFolder(&error));
}

}  // namespace
}  // namespace qrv::platform
