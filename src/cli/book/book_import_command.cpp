// "book import FILE" and "book merge FILE": one command that replaces the address book with
// a file's entries or appends them. A file that cannot be read changes nothing.
#include "cli/book/book_commands.h"
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_arguments.h"
#include "core/addressbook/connection_manager.h"

namespace qrv::cli {
namespace {

class BookImportCommand final : public Command {
 public:
  // append_ picks the command's name, texts and the load mode; one class serves both import and
  // merge.
  explicit BookImportCommand(bool append) : append_(append) {}

  std::string_view Name() const override { return append_ ? "book merge" : "book import"; }
  std::string_view Synopsis() const override { return "FILE"; }
  std::string_view Summary() const override {
    return append_ ? "add the entries and groups of an address-book file"
                   : "replace the address book with an address-book file";
  }
  std::string_view Details() const override {
    return append_ ? "Entries already in the address book are not matched: merging a file twice\n"
                     "adds its entries twice.\n"
                   : "The address book's entries and groups are replaced by the file's; its\n"
                     "network map stays.\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, {});
    parsed.ExpectPositionals(1, "FILE");
    const std::filesystem::path file = parsed.Positionals()[0];
    TQRVConnectionManager& book = context.AddressBook();
    // append_ goes straight to LoadConnectionsFromFile, which either appends the file's entries or
    // replaces the book's.
    const AddressBookResult loaded = book.LoadConnectionsFromFile(file, append_);
    if (!loaded) {
      // A missing file gets its own short message; every other failure uses the loader's
      // description, and both end with the same note.
      throw CliError(ExitStatus::kFailed, (loaded.status == AddressBookStatus::kMissing
                                               ? "no file \"" + file.string() + "\""
                                               : loaded.description) +
                                              "; the address book was not changed");
    }
    // The book is saved only after a successful load, so a failure leaves the saved file as it
    // was.
    context.SaveAddressBook();
    if (context.Json()) {
      JsonValue result = JsonValue::Object();
      result.Set("file", file.string());
      // The counts are what the loader reports for the file, not the book's totals after a merge.
      result.Set("entries", static_cast<std::int64_t>(loaded.connectionCount));
      result.Set("groups", static_cast<std::int64_t>(loaded.groupCount));
      // The JSON key follows the mode, "merged" or "imported", matching the plain-text verb.
      context.PrintJson(JsonValue::Object().Set(append_ ? "merged" : "imported", result));
    } else {
      context.PrintLine(std::string(append_ ? "merged " : "imported ") +
                        std::to_string(loaded.connectionCount) + " entries and " +
                        std::to_string(loaded.groupCount) + " groups from " +
                        Printable(file.string()));
    }
    return ExitStatus::kDone;
  }

 private:
  // Fixed at construction; it decides both the name the command is registered under and how the
  // file is loaded.
  bool append_;
};

}  // namespace

// Built with false: the file replaces the book's entries and groups.
std::unique_ptr<Command> MakeBookImportCommand() {
  return std::make_unique<BookImportCommand>(false);
}

// Built with true: the file's entries are appended, with no matching against those already there.
std::unique_ptr<Command> MakeBookMergeCommand() {
  return std::make_unique<BookImportCommand>(true);
}

}  // namespace qrv::cli
