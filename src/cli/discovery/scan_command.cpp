// "scan START END": searches an IPv4 range for servers, as the console's search window does.
#include <charconv>
#include <map>
#include <optional>

#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_arguments.h"
#include "cli/command_registry.h"
#include "cli/discovery/discovery_commands.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/discovery/server_scanner.h"
#include "core/session/session_environment.h"
#include "core/wire/main_thread.h"

namespace qrv::cli {
namespace {

// The first three options take a value and --add is a flag, as the synopsis shows.
constexpr OptionDefinition kOptions[] = {
    {"--threads", true}, {"--port", true}, {"--hosts", true}, {"--add", false}};

class ScanCommand final : public Command {
 public:
  std::string_view Name() const override { return "scan"; }
  std::string_view Synopsis() const override {
    return "START END [--threads N] [--port P] [--hosts FILE] [--add]";
  }
  std::string_view Summary() const override { return "search an IPv4 range for servers"; }
  std::string_view Details() const override {
    return "Pings every address from START to END (the first two octets equal; the third and\n"
           "the fourth octet each run from START's to END's) and asks each that answers\n"
           "whether a server listens. One line per answering address, in address order:\n"
           "address, name and \"found\" or \"not found\", separated by tabs (the name is the\n"
           "address when none was found).\n"
           "  --threads N   probes at once, 1 to 256 (default: option 36)\n"
           "  --port P      the servers' port (default: option 20)\n"
           "  --hosts FILE  look names up in this hosts-format file only\n"
           "  --add         add the servers found to the address book's current group\n"
           "Exit status 0 when the scan ran, whatever it found; 1 when no ICMP socket can\n"
           "be opened; 2 for a wrong command line or a range without addresses.\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kOptions);
    parsed.ExpectPositionals(2, "START END");
    const std::string& start = parsed.Positionals()[0];
    const std::string& end = parsed.Positionals()[1];
    if (!ParseIpv4(start) || !ParseIpv4(end))
      throw UsageError("START and END must be IPv4 addresses such as 127.0.0.1");
    const std::optional<AddressBlock> block = RangeBlock(start, end);
    if (!block) {
      throw UsageError("the range " + start + " - " + end +
                       " holds no address: the first two octets must be equal and no octet of "
                       "END below START's");
    }

    const OptionsStore& options = context.Store();
    ScanSettings settings;
    settings.addresses.Append(*block);
    // The thread count defaults to the stored option after ClampScanThreads. --threads replaces it
    // only when the whole text is a number within kMinScanThreads..kMaxScanThreads, so "8x" fails
    // because from_chars stops before the end, and "0" or "300" fail the range check.
    settings.threads = ClampScanThreads(options.ReadInt(kOptSearchThreadCount));
    if (const auto threads = parsed.Value("--threads")) {
      int value = 0;
      // The name end_ keeps the END address string above from being shadowed.
      const auto [end_, error] =
          std::from_chars(threads->data(), threads->data() + threads->size(), value);
      if (error != std::errc() || end_ != threads->data() + threads->size() ||
          value < kMinScanThreads || value > kMaxScanThreads)
        throw UsageError("--threads takes a number from 1 to 256");
      settings.threads = value;
    }
    settings.port = static_cast<std::uint16_t>(options.ReadInt(kOptPort));
    if (const auto port = parsed.Value("--port")) {
      const std::optional<int> value = ParsePort(*port);
      if (!value) throw UsageError("--port takes a port from 1 to 65535");
      settings.port = static_cast<std::uint16_t>(*value);
    }
    // The hosts-file resolver is built in place only when --hosts is given; otherwise the system
    // resolver is used. Settings keeps a pointer to it and AddFoundServers uses it again, so it
    // must stay alive until Run returns.
    std::optional<platform::HostsFileResolver> hosts;
    if (const auto file = parsed.Value("--hosts")) hosts.emplace(*file);
    const platform::IHostResolver& resolver =
        hosts ? static_cast<const platform::IHostResolver&>(*hosts) : platform::SystemResolver();
    settings.resolver = &resolver;

    const SessionEnvironment environment = ReadSessionEnvironment(options);
    const NoConnections noBook;
    const LogonEnvironment logon = environment.Logon(noBook, kViewerSecurityLevel);
    QueuedMainThread mainThread;

    // Lines go out in address order: a result waits until every lower address has ended.
    std::map<std::size_t, ProbeResult> waiting;
    std::size_t nextToPrint = 0;
    std::vector<ProbeResult> answered;
    JsonValue json = JsonValue::Array();
    bool finished = false;
    bool noIcmp = false;
    ScanEvents events;
    // Results can arrive in any order and are parked by index; each arrival prints the run of
    // consecutive indices from nextToPrint. For arrivals 2, 0, 1: 2 waits, 0 prints, then 1 prints
    // and releases 2, leaving nextToPrint at 3. Addresses without an answer advance the counter
    // but print nothing.
    events.probeEnded = [&](const ProbeResult& result) {
      waiting.emplace(result.index, result);
      for (auto it = waiting.find(nextToPrint); it != waiting.end();
           it = waiting.find(nextToPrint)) {
        const ProbeResult& next = it->second;
        if (next.FStatus != ProbeStatus::kNoAnswer) {
          const bool found = next.FStatus == ProbeStatus::kServerFound;
          if (context.Json()) {
            json.Append(JsonValue::Object()
                            .Set("address", next.FIP)
                            .Set("name", next.FComputerName)
                            .Set("found", found));
          } else {
            context.PrintLine(next.FIP + "\t" + next.FComputerName + "\t" +
                              (found ? "found" : "not found"));
            // Flushing after each line lets a reader of piped output see results while the scan is
            // still running.
            context.Out().flush();
          }
          // answered keeps every address that replied, whether or not a server was found; --add
          // later keeps only the servers found.
          answered.push_back(next);
        }
        waiting.erase(it);
        ++nextToPrint;
      }
    };
    events.icmpUnavailable = [&] { noIcmp = true; };
    events.finished = [&](bool) { finished = true; };
    // The port is copied out here because settings is moved into the scanner on the next line.
    const std::uint16_t port = settings.port;
    ServerScanner scanner(std::move(settings), logon, mainThread, events);
    scanner.Start();
    // RunUntil returns when finished is set or after an hour, and the loop calls it again until
    // the finished event has arrived.
    while (!finished)
      mainThread.RunUntil([&] { return finished; }, std::chrono::hours(1));
    mainThread.Drain();

    // A missing ICMP socket is reported only after the scan ends and before the JSON array is
    // printed, so in JSON mode nothing is printed in that case.
    if (noIcmp) {
      throw CliError(ExitStatus::kFailed,
                     "no ICMP socket can be opened: allow this user's group in "
                     "net.ipv4.ping_group_range, or give the program CAP_NET_RAW");
    }
    if (context.Json()) context.PrintJson(json);
    // --add passes only the servers found to AddFoundServers, along with the scan's port and
    // resolver, then saves the address book.
    if (parsed.Has("--add")) {
      std::vector<ProbeResult> found;
      for (const ProbeResult& result : answered)
        if (result.FStatus == ProbeStatus::kServerFound) found.push_back(result);
      AddFoundServers(context.AddressBook(), options, found, port, resolver);
      context.SaveAddressBook();
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeScanCommand() {
  return std::make_unique<ScanCommand>();
}

// Registers the scan command, the only discovery command.
void AddDiscoveryCommands(CommandRegistry& registry) {
  registry.Add(MakeScanCommand());
}

}  // namespace qrv::cli
