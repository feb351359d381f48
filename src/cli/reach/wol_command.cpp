// "wol ENTRY [--to ADDR:PORT]": wakes an entry's computer with a magic packet.
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_arguments.h"
#include "cli/entry_resolver.h"
#include "cli/json_value.h"
#include "cli/reach/reach_commands.h"
#include "core/addressbook/connection_manager.h"
#include "core/session/reachability.h"

namespace qrv::cli {
namespace {

// --to is the only option, and it takes a value.
constexpr OptionDefinition kOptions[] = {{"--to", true}};

MagicPacketDestination ParseDestination(const std::optional<std::string>& text) {
  if (!text) return {};
  const std::size_t colon = text->rfind(':');
  const auto port = colon == std::string::npos ? std::nullopt : ParsePort(text->substr(colon + 1));
  if (!port || colon == 0) throw UsageError("--to takes ADDRESS:PORT, e.g. 127.0.0.1:2050");
  return {text->substr(0, colon), static_cast<std::uint16_t>(*port)};
}

class WolCommand final : public Command {
 public:
  std::string_view Name() const override { return "wol"; }
  std::string_view Synopsis() const override { return "ENTRY [--to ADDRESS:PORT]"; }
  std::string_view Summary() const override { return "wake an entry's computer (wake-on-LAN)"; }
  std::string_view Details() const override {
    return "The MAC address comes from the neighbour table, else from the entry's last logon.\n"
           "  --to ADDRESS:PORT  where the packet goes (default 255.255.255.255:2050)\n";
  }

  // --to is parsed before ENTRY is resolved, so a bad destination fails before the address book is
  // read. ENTRY is looked up in the address book scope only.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kOptions);
    parsed.ExpectPositionals(1, "ENTRY");
    const MagicPacketDestination destination = ParseDestination(parsed.Value("--to"));
    TQRVConnectionManager& book = context.AddressBook();
    const ResolvedEntry entry =
        ResolveEntry(book, context.Store(), parsed.Positionals()[0], EntryScope::kAddressBook);
    // The MAC is read before and after the send. A difference between the two reads is the only
    // thing that saves the address book.
    const std::string before = entry.record->MAC();
    const bool sent = SendWakeOnLan(*entry.record, destination);
    const std::string mac = entry.record->MAC();
    if (mac != before) context.SaveAddressBook();  // a MAC learnt from the table is kept
    if (context.Json()) {
      context.PrintJson(JsonValue::Object()
                            .Set("entry", entry.record->FInternalID)
                            .Set("mac", mac)
                            .Set("sent", sent));
    } else if (sent) {
      context.PrintLine("magic packet for " + mac + " sent to " + destination.address + ":" +
                        std::to_string(destination.port));
    } else {
      context.PrintLine("no packet sent: the entry's MAC address is not known");
    }
    // No packet sent exits kFailed. In JSON mode that case prints "sent": false rather than a
    // message.
    return sent ? ExitStatus::kDone : ExitStatus::kFailed;
  }
};

}  // namespace

std::unique_ptr<Command> MakeWolCommand() {
  return std::make_unique<WolCommand>();
}

}  // namespace qrv::cli
