// "book show ENTRY": every setting of one entry (never its passwords).
#include "cli/book/book_commands.h"
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/command_arguments.h"
#include "cli/entry_resolver.h"
#include "core/addressbook/connection_manager.h"

namespace qrv::cli {
namespace {

// Read-only: the book is taken as const and is never saved, so a file that cannot be loaded is not
// rewritten.
class BookShowCommand final : public Command {
 public:
  std::string_view Name() const override { return "book show"; }
  std::string_view Synopsis() const override { return "ENTRY"; }
  std::string_view Summary() const override { return "show every setting of an entry"; }
  std::string_view Details() const override {
    return "ENTRY is an internal ID or a caption. Passwords are never shown.\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, {});
    parsed.ExpectPositionals(1, "ENTRY");
    const TQRVConnectionManager& book = context.AddressBook();
    const ResolvedEntry entry =
        ResolveEntry(book, context.Store(), parsed.Positionals()[0], EntryScope::kAddressBook);
    // JSON output gives {"entry":{...}} with all the detailed fields; text output gives one "name:
    // value" line per field, in the same order.
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set("entry", EntryJson(book, *entry.record, true)));
    } else {
      for (const auto& line : EntryTextLines(book, *entry.record))
        context.PrintLine(line);
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeBookShowCommand() {
  return std::make_unique<BookShowCommand>();
}

}  // namespace qrv::cli
