// "book add": a new entry with the options' defaults and what the command line gives.
#include <array>

#include "cli/book/book_commands.h"
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_arguments.h"
#include "cli/entry_resolver.h"
#include "cli/password_input.h"
#include "core/addressbook/caption_compare.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/password_cipher.h"

namespace qrv::cli {
namespace {

// The two password options come from kPasswordOptions, shared with other commands, so they parse
// the same way here as there.
constexpr std::array<OptionDefinition, 9> kOptions = {{
    {"--caption", true},
    {"--host", true},
    {"--port", true},
    kPasswordOptions[0],
    kPasswordOptions[1],
    {"--save-password", false},
    {"--auto-login", false},
    {"--group", true},
    {"--cascade-host", true},
}};

// Run checks every option before it builds the record, and the record joins the book only at
// AddConnection, so any throw along the way leaves the address book unchanged.
class BookAddCommand final : public Command {
 public:
  std::string_view Name() const override { return "book add"; }
  std::string_view Synopsis() const override {
    return "--caption C --host H [--port N] [--password PW|-|--password-file FILE "
           "--save-password] [--auto-login] [--group GROUP-ID] [--cascade-host ENTRY]";
  }
  std::string_view Summary() const override { return "add an entry to the address book"; }
  std::string_view Details() const override {
    return "  --caption C             the entry's name in the list\n"
           "  --host H                host name or IP address of the server\n"
           "  --port N                server port (default: the port option, 5650)\n"
           "  --password PW           the logon password to save; \"-\" reads one line from\n"
           "                          standard input\n"
           "  --password-file FILE    read the password from the first line of FILE\n"
           "  --save-password         keep the password in the address book (encrypted)\n"
           "  --auto-login            log on automatically with the saved password\n"
           "  --group GROUP-ID        put the entry in this group (see \"book groups\")\n"
           "  --cascade-host ENTRY    reach the server through this entry\n"
           "Prints the new entry's internal ID.\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kOptions);
    parsed.ExpectPositionals(0, "");
    // The caption is trimmed before the empty check, so a caption of only spaces is refused.
    const std::string caption = std::string(TrimmedText(parsed.Required("--caption")));
    if (caption.empty()) throw UsageError("--caption is empty");
    const std::string host = parsed.Required("--host");
    if (!IsHostText(host)) {
      throw UsageError("--host \"" + Printable(host) +
                       "\" is not a host name or an IP address (give a port with --port)");
    }
    // Without --port this stays nullopt and the record keeps the port that ResetDefaultOptions
    // gave it.
    std::optional<int> port;
    if (const auto portText = parsed.Value("--port")) {
      port = ParsePort(*portText);
      if (!port) throw UsageError("--port must be a number from 1 to 65535");
    }
    const bool savePassword = parsed.Has("--save-password");
    std::optional<std::string> password = ReadPassword(parsed, context.In());
    // The reverse is allowed: --save-password with no password just sets SavePassword on the
    // record.
    if (password && !savePassword) {
      throw UsageError("the address book keeps a password only with --save-password");
    }

    TQRVConnectionManager& book = context.AddressBook();
    // An empty group ID puts the entry at the top level; an unknown one fails here, before any
    // record exists.
    const std::string groupId = parsed.Value("--group").value_or("");
    if (!groupId.empty() && !book.GetGroupById(groupId)) {
      throw CliError(ExitStatus::kFailed, "no group \"" + Printable(groupId) +
                                              "\" in the address book (see \"book groups\")");
    }
    std::string cascadeHost;
    // The record stores the resolved entry's internal ID, not the text typed after --cascade-host.
    if (const auto cascade = parsed.Value("--cascade-host")) {
      cascadeHost = ResolveEntry(book, context.Store(), *cascade, EntryScope::kAddressBook)
                        .record->FInternalID;
    }

    auto record = book.NewConnection();
    // Defaults come from the store first, so the Edit below overrides only what the command line
    // names.
    record->ResetDefaultOptions(context.Store());
    record->Edit([&](ConnectionSettings& settings) {
      settings.Caption = caption;
      settings.PeerHost = host;
      if (port) settings.FPort = *port;
      settings.FParentGroupId = groupId;
      settings.AutoLogin = parsed.Has("--auto-login");
      settings.SavePassword = savePassword;
      if (!cascadeHost.empty()) {
        settings.SetUseCascadeConnect(true);
        settings.FCascadeHost = cascadeHost;
      }
    });
    // An empty password is skipped, so nothing is encrypted or stored for it.
    if (password && !password->empty()) {
      if (!book.Cipher()) {
        throw CliError(ExitStatus::kFailed,
                       "saved passwords are unavailable on this system; the entry was not added");
      }
      // An unchanged stored password after SetPassword is taken as failed encryption, and the
      // command stops before adding the record.
      const std::string before = record->Settings()->FPassword;
      record->SetPassword(*password);
      if (record->Settings()->FPassword == before) {
        throw CliError(ExitStatus::kFailed,
                       "the password could not be encrypted; the entry was not added");
      }
    }
    // The caption check runs before AddConnection, so the new record cannot match itself; a
    // duplicate only warns.
    if (!book.ConnectionsByCaption(caption).empty()) {
      context.Warn("another entry is named \"" + Printable(caption) +
                   "\"; refer to this one by its ID");
    }
    book.AddConnection(record);
    // The book is saved only after the record is added; a failure before this point writes
    // nothing.
    context.SaveAddressBook();
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set("entry", EntryJson(book, *record, false)));
    } else {
      // Plain output is the bare ID, so a script can capture it.
      context.PrintLine(record->FInternalID);
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

// Each call returns a new instance; AddBookCommands registers the one it gets.
std::unique_ptr<Command> MakeBookAddCommand() {
  return std::make_unique<BookAddCommand>();
}

}  // namespace qrv::cli
