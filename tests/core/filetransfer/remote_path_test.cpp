// Remote path syntax and the guard that maps a server's paths below the folders the user
// chose: a hostile server must not be able to name a place outside them.
#include "core/filetransfer/remote_path.h"

#include <gtest/gtest.h>

namespace qrv {
namespace {

TEST(RemotePathTest, TheDelimiterComesFromTheRoot) {
  // A drive or UNC root gives a backslash, a leading slash gives a slash, and an empty path falls
  // back to a backslash.
  EXPECT_EQ(RemoteDelimiter("C:\\Data\\"), '\\');
  EXPECT_EQ(RemoteDelimiter("\\\\server\\share\\"), '\\');
  EXPECT_EQ(RemoteDelimiter("/srv/data/"), '/');
  EXPECT_EQ(RemoteDelimiter(""), '\\');
  EXPECT_EQ(WithTrailingDelimiter("C:\\Data", '\\'), "C:\\Data\\");
  // Either delimiter at the end counts as trailing, so a path that already ends in "/" gets no
  // backslash added.
  EXPECT_EQ(WithTrailingDelimiter("C:\\Data/", '\\'), "C:\\Data/");
  // An empty path stays empty instead of becoming a lone delimiter.
  EXPECT_EQ(WithTrailingDelimiter("", '/'), "");
}

// Keys are equal exactly when StartsWithFolder takes the paths for the same place.
TEST(RemotePathTest, KeysFoldCaseDelimitersAndTrailingDelimiters) {
  // Keys are lower case, use backslashes, and drop doubled and trailing delimiters, so "C:\"
  // becomes "c:" and "/" becomes "".
  const struct {
    const char* path;
    const char* key;
  } cases[] = {{"C:\\Data\\A.txt", "c:\\data\\a.txt"},
               {"c:/data/a.txt", "c:\\data\\a.txt"},
               {"C:\\Data\\", "c:\\data"},
               {"C:\\", "c:"},
               {"/srv/Box//", "\\srv\\box"},
               {"/", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(RemotePathKey(c.path), c.key) << c.path;
}

// The remote path must lie below the folder by whole components, in either case and with either
// separator. What is left after the folder is joined to the local folder with "/".
TEST(RemotePathTest, MapsRemotePathsBelowTheSourceFolder) {
  const struct {
    const char* name;
    const char* remote;
    const char* folder;
    const char* local;
  } cases[] = {
      {"file", "C:\\Data\\a.txt", "C:\\Data\\", "/home/u/dl/a.txt"},
      {"deeper", "C:\\Data\\sub\\b.txt", "C:\\Data\\", "/home/u/dl/sub/b.txt"},
      {"other case", "c:\\DATA\\a.txt", "C:\\Data\\", "/home/u/dl/a.txt"},
      {"other separator", "C:/Data/sub/b.txt", "C:\\Data\\", "/home/u/dl/sub/b.txt"},
      {"the folder itself", "C:\\Data\\", "C:\\Data\\", "/home/u/dl/"},
      {"doubled delimiters", "C:\\Data\\sub\\\\b", "C:\\Data\\", "/home/u/dl/sub/b"},
      {"dot segment", "C:\\Data\\.\\a", "C:\\Data\\", "/home/u/dl/a"},
      {"dots inside a name", "C:\\Data\\a..b\\...", "C:\\Data\\", "/home/u/dl/a..b/..."},
      {"posix server", "/srv/data/x/y", "/srv/data/", "/home/u/dl/x/y"},
      {"colon later in a name", "/srv/data/x/a:b", "/srv/data/", "/home/u/dl/x/a:b"},
      {"drive root", "C:\\a.txt", "C:\\", "/home/u/dl/a.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The local folder ends in "/", and every result must start with it.
    const auto local = MapRemoteToLocal(c.remote, c.folder, "/home/u/dl/");
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(*local, c.local);
  }
}

// Every case must give no value: climbing out with "..", another drive, a drive or an absolute
// part after the folder, UNC, or a folder matched only as a text prefix.
TEST(RemotePathTest, RefusesPathsThatLeaveTheSourceFolder) {
  const struct {
    const char* name;
    const char* remote;
  } cases[] = {
      {"backslash dot-dot", "C:\\Data\\..\\..\\Windows\\evil.dll"},
      {"slash dot-dot", "C:\\Data\\../../evil"},
      {"dot-dot at the end", "C:\\Data\\sub\\.."},
      {"dot-dot deeper", "C:\\Data\\sub\\..\\..\\evil"},
      {"another drive", "D:\\Data\\evil"},
      {"a drive after the folder", "C:\\Data\\D:\\evil"},
      {"drive-relative after the folder", "C:\\Data\\D:evil"},
      {"absolute remainder", "C:\\Data\\\\evil"},
      {"slash-absolute remainder", "C:\\Data\\/etc/passwd"},
      {"UNC", "\\\\server\\share\\evil"},
      {"the root of the drive", "C:\\evil"},
      {"a sibling with the folder's name as prefix", "C:\\Database\\evil"},
      {"shorter than the folder", "C:\\Dat"},
      {"posix absolute", "/etc/passwd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(MapRemoteToLocal(c.remote, "C:\\Data\\", "/home/u/dl/").has_value());
  }
  // The explicit length 11 is needed because a literal would end at the embedded NUL; a path
  // holding a NUL must not map.
  EXPECT_FALSE(MapRemoteToLocal(std::string_view("C:\\Data\\a\0b", 11), "C:\\Data\\", "/d/"));
  EXPECT_FALSE(MapRemoteToLocal("/srv/data/../x", "/srv/data/", "/d/"));
  // An empty source folder maps nothing at all, not even a path on the same drive.
  EXPECT_FALSE(MapRemoteToLocal("C:\\evil", "", "/d/")) << "no source folder: nothing maps";
}

TEST(RemotePathTest, MapsLocalPathsToTheServersSyntax) {
  // The local part below the folder is copied with '/' replaced by the delimiter passed in, then
  // appended to the remote folder.
  EXPECT_EQ(MapLocalToRemote("/home/u/up/a/b.txt", "/home/u/up/", "C:\\Target\\", '\\'),
            "C:\\Target\\a\\b.txt");
  EXPECT_EQ(MapLocalToRemote("/home/u/up/a/b.txt", "/home/u/up/", "/srv/in/", '/'),
            "/srv/in/a/b.txt");
  // A path outside the local folder, or one that climbs out with "..", gives no value.
  EXPECT_FALSE(MapLocalToRemote("/home/u/other/b.txt", "/home/u/up/", "C:\\T\\", '\\'));
  EXPECT_FALSE(MapLocalToRemote("/home/u/up/../b.txt", "/home/u/up/", "C:\\T\\", '\\'));
}

}  // namespace
}  // namespace qrv
