// "book export FILE": writes the address book's entries and groups to another file, readable
// by its owner only (saved passwords are in it, encrypted).
#include "cli/book/book_commands.h"
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_arguments.h"
#include "core/addressbook/connection_manager.h"

namespace qrv::cli {
namespace {

class BookExportCommand final : public Command {
 public:
  std::string_view Name() const override { return "book export"; }
  std::string_view Synopsis() const override { return "FILE"; }
  std::string_view Summary() const override {
    return "write the address book to a file (readable by its owner only)";
  }
  std::string_view Details() const override {
    return "An existing address-book file at FILE keeps its network map; its entries and\n"
           "groups are replaced.\n";
  }

  // No options are accepted; exactly one positional, the target file, is required.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, {});
    parsed.ExpectPositionals(1, "FILE");
    const std::filesystem::path file = parsed.Positionals()[0];
    TQRVConnectionManager& book = context.AddressBook();
    // The address book is only written out, not changed, so it is not saved again afterwards.
    const AddressBookResult saved = book.SaveConnectionsToFile(file);
    // A failed save exits with kFailed and the result's description as the message.
    if (!saved) throw CliError(ExitStatus::kFailed, saved.description);
    // A non-empty keptAs still counts as success; its description is shown only as a warning.
    if (!saved.keptAs.empty()) context.Warn(saved.description);
    if (context.Json()) {
      JsonValue result = JsonValue::Object();
      result.Set("file", file.string());
      result.Set("entries", static_cast<std::int64_t>(saved.connectionCount));
      // The counts are cast to std::int64_t for the JSON value; the plain line reports the same
      // numbers.
      result.Set("groups", static_cast<std::int64_t>(saved.groupCount));
      context.PrintJson(JsonValue::Object().Set("exported", result));
    } else {
      context.PrintLine("exported " + std::to_string(saved.connectionCount) + " entries and " +
                        std::to_string(saved.groupCount) + " groups to " +
                        Printable(file.string()));
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeBookExportCommand() {
  return std::make_unique<BookExportCommand>();
}

}  // namespace qrv::cli
