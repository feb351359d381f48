// "book add-group": a new group, at the top level or inside another.
#include <array>

#include "cli/book/book_commands.h"
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_arguments.h"
#include "core/addressbook/caption_compare.h"
#include "core/addressbook/connection_manager.h"

namespace qrv::cli {
namespace {

constexpr std::array<OptionDefinition, 2> kOptions = {{
    {"--caption", true},
    {"--parent", true},
}};

class BookAddGroupCommand final : public Command {
 public:
  std::string_view Name() const override { return "book add-group"; }
  std::string_view Synopsis() const override { return "--caption C [--parent GROUP-ID]"; }
  std::string_view Summary() const override { return "add a group to the address book"; }
  std::string_view Details() const override {
    return "  --caption C          the group's name\n"
           "  --parent GROUP-ID    put the group inside this one (see \"book groups\")\n"
           "Prints the new group's ID.\n";
  }

  // Every check runs before the group is created, so a usage or lookup error leaves the book
  // untouched.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kOptions);
    parsed.ExpectPositionals(0, "");
    // Trimming comes first, so a caption of only spaces counts as empty.
    const std::string caption = std::string(TrimmedText(parsed.Required("--caption")));
    if (caption.empty()) throw UsageError("--caption is empty");
    TQRVConnectionManager& book = context.AddressBook();
    const std::string parentId = parsed.Value("--parent").value_or("");
    // An empty --parent means a top-level group; a non-empty one must name an existing group.
    if (!parentId.empty() && !book.GetGroupById(parentId)) {
      throw CliError(ExitStatus::kFailed, "no group \"" + Printable(parentId) +
                                              "\" in the address book (see \"book groups\")");
    }
    auto group = TQRVGroup::Create();
    group->FCaption = caption;
    // The parent's FGroupId is read from the group the book finds rather than copied from the
    // option text, so the stored link is the book's own ID string.
    group->FParentGroupId =
        parentId.empty() ? std::string() : book.GetGroupById(parentId)->FGroupId;
    book.AddGroup(group);
    // Saving follows AddGroup, so the file holds the group as added.
    context.SaveAddressBook();
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set("group", GroupJson(book, *group)));
    } else {
      // The ID is read after AddGroup and printed bare, so a script can capture it.
      context.PrintLine(group->FGroupId);
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeBookAddGroupCommand() {
  return std::make_unique<BookAddGroupCommand>();
}

}  // namespace qrv::cli
