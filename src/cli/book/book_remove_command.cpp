// "book remove ENTRY": deletes an entry from the address book.
#include "cli/book/book_commands.h"
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/command_arguments.h"
#include "cli/entry_resolver.h"
#include "core/addressbook/connection_manager.h"

namespace qrv::cli {
namespace {

// Unlike list and show, this command changes the address book and saves it before reporting.
class BookRemoveCommand final : public Command {
 public:
  std::string_view Name() const override { return "book remove"; }
  std::string_view Synopsis() const override { return "ENTRY"; }
  std::string_view Summary() const override { return "remove an entry from the address book"; }
  std::string_view Details() const override {
    return "ENTRY is an internal ID or a caption; a caption that several entries have is\n"
           "refused (give the ID instead).\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, {});
    parsed.ExpectPositionals(1, "ENTRY");
    TQRVConnectionManager& book = context.AddressBook();
    // Looked up within the address book only, as an internal ID or a caption.
    const ResolvedEntry entry =
        ResolveEntry(book, context.Store(), parsed.Positionals()[0], EntryScope::kAddressBook);
    // The JSON form is taken before the deletion, while the entry and its group can still be
    // looked up in the book.
    const JsonValue removed = EntryJson(book, *entry.record, false);
    // Deleted by FConnectionID, not by the ID or caption the user typed.
    book.DeleteConnection(entry.record->FConnectionID);
    // Saved before anything is printed, so a failed save ends the command with its error and no
    // "removed" message appears.
    context.SaveAddressBook();
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set("removed", removed));
    } else {
      // The caption comes from the file, so it goes through Printable before it reaches the
      // terminal.
      context.PrintLine("removed " + entry.record->FInternalID + " \"" +
                        Printable(entry.record->Settings()->Caption) + "\"");
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeBookRemoveCommand() {
  return std::make_unique<BookRemoveCommand>();
}

}  // namespace qrv::cli
