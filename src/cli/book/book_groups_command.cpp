// "book groups": the group tree of the address book.
#include <set>

#include "cli/book/book_commands.h"
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/command_arguments.h"
#include "core/addressbook/connection_manager.h"

namespace qrv::cli {
namespace {

class BookGroupsCommand final : public Command {
 public:
  std::string_view Name() const override { return "book groups"; }
  std::string_view Synopsis() const override { return ""; }
  std::string_view Summary() const override { return "list the groups of the address book"; }

  // The JSON form is a flat list of every group; only the plain form is arranged as a tree.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    CommandArguments(arguments, {}).ExpectPositionals(0, "");
    const TQRVConnectionManager& book = context.AddressBook();
    const auto groups = book.Groups();
    if (context.Json()) {
      JsonValue list = JsonValue::Array();
      for (const auto& group : groups)
        list.Append(GroupJson(book, *group));
      context.PrintJson(JsonValue::Object().Set("groups", std::move(list)));
      return ExitStatus::kDone;
    }
    // A tree, subgroups indented under their parents. Groups whose parent does not exist,
    // and groups of a loop (possible in a damaged file), are shown at the top level.
    std::vector<std::vector<std::string>> rows = {{"ID", "GROUP", "ENTRIES"}};
    // Each group pointer enters this set once, which ends the recursion on a loop and keeps a
    // group from appearing twice.
    std::set<const TQRVGroup*> shown;
    const auto addTree = [&](const auto& self, const std::shared_ptr<TQRVGroup>& group,
                             std::size_t depth) -> void {
      if (!shown.insert(group.get()).second) return;
      // Indentation is two spaces per level, so a group at depth 2 gets four spaces before its
      // caption.
      rows.push_back({group->FGroupId, std::string(2 * depth, ' ') + group->FCaption,
                      std::to_string(book.GetConnectionList(group->FGroupId).size())});
      for (const auto& child : book.GetGroupList(group->FGroupId))
        self(self, child, depth + 1);
    };
    // The first pass starts from groups with no parent or a parent the book cannot find.
    for (const auto& group : groups) {
      if (group->FParentGroupId.empty() || !book.GetGroupById(group->FParentGroupId)) {
        addTree(addTree, group, 0);
      }
    }
    // The second pass catches what the first missed: for a loop A→B→A, A comes first at the top
    // level, B under it, and A is not repeated.
    for (const auto& group : groups)
      addTree(addTree, group, 0);
    for (const auto& line : FormatTable(rows))
      context.PrintLine(line);
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeBookGroupsCommand() {
  return std::make_unique<BookGroupsCommand>();
}

}  // namespace qrv::cli
