// The drag-and-drop commands of quorvane-cli as a script sees them, against quorvane-server
// processes that serve a temporary folder and offer some of its entries to a drag out: what
// they print, what they leave on both sides, the server's faults and the exit statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_server_test.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

class CliDnDTest : public test::CliServerTest {
 protected:
  CliDnDTest() {
    temp_.Write("root/offer/a.txt", "alpha");
    temp_.Write("root/offer/d/b.txt", "beta");
    temp_.Write("root/outside.txt", "outside");
    temp_.Write("local/l1.txt", "local one");
    temp_.Write("local/l2.txt", "local two");
    fs::create_directories(Out());
  }

  void StartServer(const std::vector<std::string>& faults = {}) {
    StartServerWith({"--dnd-offer", "C:\\offer\\a.txt", "offer/d"}, faults);
  }
  fs::path Out() const { return temp_.Path() / "out/in"; }

  // Every file below the folder, relative to it, sorted.
  static std::vector<std::string> Tree(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(CliDnDTest, PutUploadsWhereTheServerDropped) {
  StartServer();
  const test::CliRun put =
      Cli({"dnd-put", Server(), (Local() / "l1.txt").string(), (Local() / "l2.txt").string()});
  EXPECT_EQ(put.exitCode, 0) << put.All();
  EXPECT_TRUE(put.Has("C:\\Dropped")) << put.All();
  EXPECT_EQ(UploadedBytes(Root() / "Dropped/l1.txt", "local one"), "local one");
  EXPECT_EQ(UploadedBytes(Root() / "Dropped/l2.txt", "local two"), "local two");

  const test::CliRun json =
      Cli({"--json", "dnd-put", Server(), (Local() / "l1.txt").string(), "--overwrite", "all"});
  EXPECT_EQ(json.exitCode, 0) << json.All();
  ASSERT_FALSE(json.lines.empty());
  EXPECT_EQ(json.lines.back(), "{\"folder\":\"C:\\\\Dropped\"}");
}

TEST_F(CliDnDTest, GetFetchesWhatTheServerOffers) {
  StartServer();
  const test::CliRun get = Cli({"dnd-get", Server(), Out().string(), "--monitor", "0"});
  EXPECT_EQ(get.exitCode, 0) << get.All();
  EXPECT_TRUE(get.Has((Out() / "a.txt").string())) << get.All();
  EXPECT_TRUE(get.Has((Out() / "d").string())) << get.All();
  EXPECT_EQ(ReadFileBytes(Out() / "a.txt"), "alpha");
  EXPECT_EQ(ReadFileBytes(Out() / "d/b.txt"), "beta");
  // The temporary folder the drag made is gone with the helper.
  EXPECT_TRUE(testing::FolderEntries(Data() / "DnD").empty());

  fs::remove_all(Out());
  fs::create_directories(Out());
  const test::CliRun json = Cli({"--json", "dnd-get", Server(), Out().string()});
  EXPECT_EQ(json.exitCode, 0) << json.All();
  ASSERT_FALSE(json.lines.empty());
  EXPECT_EQ(json.lines.back(),
            "[\"" + (Out() / "a.txt").string() + "\",\"" + (Out() / "d").string() + "\"]");
}

TEST_F(CliDnDTest, AHostileServerWritesNothingOutsideTheChosenFolder) {
  // The offer names entries the drag did not show, and the download itself adds paths that
  // leave the source folder.
  for (const char* paths : {"hostile-paths:dotdot-slash", "hostile-paths:dotdot-backslash",
                            "hostile-paths:sibling", "hostile-paths:absolute"}) {
    SCOPED_TRACE(paths);
    StartServer({"dnd:hostile", paths});
    fs::remove_all(temp_.Path() / "out");
    fs::create_directories(Out());
    const test::CliRun get = Cli({"dnd-get", Server(), Out().string()});
    EXPECT_EQ(Tree(temp_.Path() / "out"),
              (std::vector<std::string>{"in", "in/a.txt", "in/d", "in/d/b.txt"}))
        << get.All();
    EXPECT_FALSE(get.Has((Out() / "outside.txt").string())) << get.All();
    EXPECT_TRUE(testing::FolderEntries(Data() / "DnD").empty());
  }
}

TEST_F(CliDnDTest, FaultsAndExitStatuses) {
  const fs::path wrong = temp_.Write("wrong", "nope\n");
  // ENTRY, OUT, L1 and MISSING stand for the server, the local folder, a local file and a
  // local path that does not exist.
  const struct {
    const char* name;
    std::vector<std::string> faults;
    std::vector<std::string> arguments;
    bool withPassword;
    int exitCode;
  } cases[] = {
      {"an offer without its list", {"dnd:empty"}, {"dnd-get", "ENTRY", "OUT"}, true, 1},
      {"garbage instead of the offer", {"dnd:garbage"}, {"dnd-get", "ENTRY", "OUT"}, true, 1},
      {"garbage instead of ready", {"dnd:garbage"}, {"dnd-put", "ENTRY", "L1"}, true, 1},
      {"usage: no LOCALDIR", {}, {"dnd-get", "ENTRY"}, true, 2},
      {"usage: a bad monitor", {}, {"dnd-get", "ENTRY", "OUT", "--monitor", "x"}, true, 2},
      {"usage: no LOCAL", {}, {"dnd-put", "ENTRY"}, true, 2},
      {"a local file that is not there", {}, {"dnd-put", "ENTRY", "MISSING"}, true, 1},
      {"logon refused",
       {},
       {"dnd-get", "ENTRY", "OUT", "--password-file", wrong.string()},
       false,
       4},
      {"not reachable", {}, {"dnd-put", "127.0.0.1:1", "L1"}, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartServer(c.faults);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
      if (argument == "ENTRY") {
        arguments.push_back(Server());
      } else if (argument == "OUT") {
        arguments.push_back(Out().string());
      } else if (argument == "L1") {
        arguments.push_back((Local() / "l1.txt").string());
      } else if (argument == "MISSING") {
        arguments.push_back((Local() / "missing.txt").string());
      } else {
        arguments.push_back(argument);
      }
    }
    const test::CliRun run = Cli(arguments, c.withPassword);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.All();
    EXPECT_TRUE(run.lines.empty()) << run.All();
  }
  EXPECT_FALSE(fs::exists(Root() / "Dropped/l1.txt")) << "garbage instead of ready: no upload";
  EXPECT_TRUE(testing::FolderEntries(Out()).empty());
}

}  // namespace
}  // namespace qrv
