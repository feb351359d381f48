// The server peer's file-transfer options and faults as its command line gives them.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "server/backend/server_backend.h"
#include "server/fault_plan.h"
#include "server/server_options.h"
#include "support/error_kind.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

// Checks that the root and path style reach the options, and that the backend offers file access
// only when a root is given.
TEST(FileServerOptionsTest, RootAndPathStyle) {
  testing::TempFolder temp;
  const auto parsed = server::ParseServerOptions({"--root", temp.Path().string(), "--posix-paths"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.message;
  EXPECT_EQ(parsed.options->fileRoot, temp.Path().string());
  EXPECT_TRUE(parsed.options->posixPaths);
  const auto backend = server::MakeBackend(*parsed.options);
  ASSERT_NE(backend->Files(), nullptr);
  // With posix paths on, the file root is reported as "/" rather than as the host folder passed to
  // --root.
  EXPECT_EQ(backend->Files()->RootPath(), "/");

  // No arguments still parse to valid options; with no file root, MakeBackend gives a backend
  // whose Files() is null.
  const auto plain = server::ParseServerOptions({});
  ASSERT_TRUE(plain.options.has_value());
  EXPECT_EQ(server::MakeBackend(*plain.options)->Files(), nullptr) << "no root, no files";

  // An empty --root value fails at parse time with exit code 2. A root naming a folder that does
  // not exist gets past options, which are built by hand here, and fails only in MakeBackend with
  // a file error.
  EXPECT_EQ(server::ParseServerOptions({"--root", ""}).exitCode, 2);
  server::ServerOptions missing;
  missing.fileRoot = (temp.Path() / "missing").string();
  EXPECT_EQ(test::ErrorKindOf([&] { server::MakeBackend(missing); }), ErrorKind::kFileError);
}

// Each case adds one fault string to an empty plan and checks whether Add accepts it. It also
// checks the cut offset and hostile-path mode left behind; every refused string leaves both at
// their defaults.
TEST(FileServerOptionsTest, FileTransferFaults) {
  const struct {
    const char* text;
    bool ok;
    // Only transfer:cut with a count of zero or more sets this, so "transfer:cut:0" gives 0 while
    // "transfer:cut" and "transfer:cut:-1" are refused. Other accepted faults, such as stall or
    // hide, leave it empty.
    std::optional<std::int64_t> cut;
    server::HostilePaths hostile;
  } cases[] = {
      {"transfer:cut:1048576", true, 1048576, server::HostilePaths::kNone},
      {"transfer:cut:0", true, 0, server::HostilePaths::kNone},
      {"transfer:cut", false, std::nullopt, server::HostilePaths::kNone},
      {"transfer:cut:-1", false, std::nullopt, server::HostilePaths::kNone},
      {"transfer:stall:5", true, std::nullopt, server::HostilePaths::kNone},
      {"transfer:stall:soon", false, std::nullopt, server::HostilePaths::kNone},
      {"transfer:list-flood:1000001", true, std::nullopt, server::HostilePaths::kNone},
      {"transfer:lose-writes:a.txt", true, std::nullopt, server::HostilePaths::kNone},
      {"transfer:create-after-list:new", true, std::nullopt, server::HostilePaths::kNone},
      {"transfer:hide:b", true, std::nullopt, server::HostilePaths::kNone},
      {"transfer:hide:", false, std::nullopt, server::HostilePaths::kNone},
      {"transfer:hide:sub/b", false, std::nullopt, server::HostilePaths::kNone},
      {"transfer:vanish:b", false, std::nullopt, server::HostilePaths::kNone},
      {"hostile-paths:dotdot-backslash", true, std::nullopt,
       server::HostilePaths::kDotDotBackslash},
      {"hostile-paths:dotdot-slash", true, std::nullopt, server::HostilePaths::kDotDotSlash},
      {"hostile-paths:other-drive", true, std::nullopt, server::HostilePaths::kOtherDrive},
      {"hostile-paths:absolute", true, std::nullopt, server::HostilePaths::kAbsolute},
      {"hostile-paths:unc", true, std::nullopt, server::HostilePaths::kUnc},
      {"hostile-paths:everything", false, std::nullopt, server::HostilePaths::kNone},
      {"hostile-paths:unc:1", false, std::nullopt, server::HostilePaths::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh plan per case keeps one case's accepted fault out of the next case's checks.
    server::FaultPlan plan;
    EXPECT_EQ(plan.Add(c.text), c.ok);
    EXPECT_EQ(plan.CutTransferAfter(), c.cut);
    EXPECT_EQ(plan.Hostile(), c.hostile);
  }
}

TEST(FileServerOptionsTest, DragAndDropOfferAndFaults) {
  // --dnd-offer collects each following argument up to the next flag, and a repeated --dnd-offer
  // appends, so this gives three paths. A --dnd-offer with nothing before the next flag or the end
  // exits with code 2.
  const auto parsed = server::ParseServerOptions(
      {"--dnd-offer", "C:\\a.txt", "docs/b", "--password", "pw", "--dnd-offer", "c"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.message;
  EXPECT_EQ(parsed.options->dndOffer, (std::vector<std::string>{"C:\\a.txt", "docs/b", "c"}));
  EXPECT_EQ(parsed.options->password, "pw");
  EXPECT_EQ(server::ParseServerOptions({"--dnd-offer"}).exitCode, 2);
  EXPECT_EQ(server::ParseServerOptions({"--dnd-offer", "--root", "x"}).exitCode, 2);

  const struct {
    const char* text;
    bool ok;
    // Expected to stay kNone whenever Add refuses, whether the kind is unknown or an extra field
    // follows it.
    server::DnDFault fault;
  } cases[] = {
      {"dnd:hostile", true, server::DnDFault::kHostile},
      {"dnd:empty", true, server::DnDFault::kEmpty},
      {"dnd:garbage", true, server::DnDFault::kGarbage},
      {"dnd:loud", false, server::DnDFault::kNone},
      {"dnd:empty:1", false, server::DnDFault::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    server::FaultPlan plan;
    EXPECT_EQ(plan.Add(c.text), c.ok);
    EXPECT_EQ(plan.DragDrop(), c.fault);
  }
}

}  // namespace
}  // namespace qrv
