// "book list": every entry of the address book.
#include "cli/book/book_commands.h"
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/command_arguments.h"
#include "core/addressbook/connection_manager.h"

namespace qrv::cli {
namespace {

class BookListCommand final : public Command {
 public:
  std::string_view Name() const override { return "book list"; }
  std::string_view Synopsis() const override { return ""; }
  std::string_view Summary() const override { return "list the entries of the address book"; }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    // The argument check runs before the address book is loaded, so a wrong command line does not
    // need a data folder.
    CommandArguments(arguments, {}).ExpectPositionals(0, "");
    const TQRVConnectionManager& book = context.AddressBook();
    const auto records = book.Connections();
    // In --json mode the whole result is one document, {"entries":[...]}, built from the short
    // form of each entry (details false); an empty book gives an empty array.
    if (context.Json()) {
      JsonValue entries = JsonValue::Array();
      for (const auto& record : records)
        entries.Append(EntryJson(book, *record, false));
      context.PrintJson(JsonValue::Object().Set("entries", std::move(entries)));
      return ExitStatus::kDone;
    }
    // The header is the first row, so FormatTable also sizes each column to fit its title; with an
    // empty book only the header is printed.
    std::vector<std::vector<std::string>> rows = {{"ID", "CAPTION", "HOST", "PORT", "GROUP"}};
    for (const auto& record : records) {
      const std::shared_ptr<const ConnectionSettings> settings = record->Settings();
      // The same five values as the JSON short form, with the port as decimal text; the group cell
      // is empty at the top level and shows the ID for an unknown group.
      rows.push_back({record->FInternalID, settings->Caption, settings->PeerHost,
                      std::to_string(settings->FPort), GroupPath(book, settings->FParentGroupId)});
    }
    for (const auto& line : FormatTable(rows))
      context.PrintLine(line);
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeBookListCommand() {
  return std::make_unique<BookListCommand>();
}

}  // namespace qrv::cli
