// The lists of remembered Windows user names and domains.
#include "core/session/account_names.h"

#include <gtest/gtest.h>

namespace qrv {
namespace {

TEST(AccountNamesTest, ANameIsAddedOnceAtTheEnd) {
  const struct {
    const char* list;
    const char* name;
    const char* result;
  } cases[] = {
      {"", "alice", "alice"},
      {"alice", "bob", "alice,bob"},
      {"alice,bob", "ALICE", "alice,bob"},  // Windows names ignore case
      {"alice", "", "alice"},
      {"alice", "Jane Doe", "alice,\"Jane Doe\""},  // comma text quotes a blank
      {"\"Jane Doe\"", "jane doe", "\"Jane Doe\""},
      {"x", "a,b", "x,\"a,b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " + " + c.name);
    EXPECT_EQ(RememberAccountName(c.list, c.name), c.result);
  }
}

}  // namespace
}  // namespace qrv
