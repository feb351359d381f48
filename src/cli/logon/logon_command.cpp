// "logon ENTRY": logs on to an entry's server (its cascade hops first) and prints the
// server's version, its protocol version and the cipher the logon negotiated.
#include <array>

#include "cli/account_input.h"
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_session.h"
#include "cli/command_arguments.h"
#include "cli/logon/logon_commands.h"
#include "cli/logon/logon_output.h"
#include "cli/password_input.h"
#include "core/session/logon_messages.h"

namespace qrv::cli {
namespace {

// The options logon accepts, which CommandArguments parses the arguments against: the two password
// options, the two account options and the weak-encryption flag, which takes no value.
constexpr std::array<OptionDefinition, 5> kOptions = {{
    kPasswordOptions[0],
    kPasswordOptions[1],
    kAccountOptions[0],
    kAccountOptions[1],
    {"--refuse-weak-encryption", false},
}};

class LogonCommand final : public Command {
 public:
  std::string_view Name() const override { return "logon"; }
  std::string_view Synopsis() const override {
    return "ENTRY [--password PW|-|--password-file FILE] [--user NAME [--domain DOMAIN]] "
           "[--refuse-weak-encryption]";
  }
  std::string_view Summary() const override { return "log on to an entry's server"; }
  std::string_view Details() const override {
    return "  --password PW             the logon password (default: the saved one); \"-\"\n"
           "                            reads one line from standard input\n"
           "  --password-file FILE      read the password from the first line of FILE\n"
           "  --user NAME               the Windows account to offer a server that asks for one\n"
           "                            (with the password of --password or --password-file;\n"
           "                            without it, the account in NTLM_USER_FILE's file)\n"
           "  --domain DOMAIN           that account's domain\n"
           "  --refuse-weak-encryption  refuse servers that demand RC4-40 keys (also the\n"
           "                            option \"optRefuseWeakEncryption\")\n"
           "Hops of a cascade are logged on first with their saved passwords. Prints the\n"
           "server version, the protocol version and the cipher. Exit status 3 when the\n"
           "server cannot be reached, 4 when it refuses the logon or needs a Windows account.\n";
  }

  // Resolves ENTRY into a CliSession, logs on, and reports the entry's own attempt from
  // run.Entry(), as JSON or as lines. Every path that reaches the end returns kDone.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kOptions);
    parsed.ExpectPositionals(1, "ENTRY");
    CliSession session(context, parsed, parsed.Positionals()[0]);
    // The refusal is set on the session before LogOn is called, so the logon that follows is made
    // under it.
    if (parsed.Has("--refuse-weak-encryption")) session.RefuseWeakEncryption();
    const LogonRun run = session.LogOn();
    const ResolvedEntry& entry = session.Resolved();
    const AttemptReport& report = run.Entry();
    // The record is read through entry.record without a check, so this relies on Resolved()
    // holding a record once the session has been built.
    const TQRVConnection& record = *entry.record;
    // A logon accepted by proof keeps the earlier key: its cipher is the entry's.
    const std::optional<SessionCipher> cipher =
        report.cipher ? report.cipher : record.LogonCipher();
    // JSON mode prints one object, {"logon": {...}}. internal_id is null for an entry outside the
    // address book. cipher is null, and weak is false, when neither the report nor the record
    // knows a cipher.
    if (context.Json()) {
      JsonValue logon = JsonValue::Object();
      logon.Set("caption", record.Settings()->Caption)
          .Set("internal_id", entry.inAddressBook ? JsonValue(record.FInternalID) : JsonValue())
          .Set("server_version", report.serverVersion)
          .Set("protocol_version", report.protocolVersion)
          .Set("cipher", cipher ? JsonValue(SessionCipherName(*cipher)) : JsonValue())
          .Set("weak", cipher && IsWeakCipher(*cipher))
          .Set("hops", HopsJson(run));
      context.PrintJson(JsonValue::Object().Set("logon", std::move(logon)));
    } else {
      // Text mode prints the hop lines before the target's lines: a run through hop H2 gives 'hop
      // "H2": logged on' above 'logged on: ...'.
      for (const auto& line : HopLines(run))
        context.PrintLine(line);
      context.PrintLine("logged on: " + Printable(record.Settings()->Caption));
      context.PrintLine("server version: " + VersionText(report.serverVersion));
      context.PrintLine("protocol version: " + VersionText(report.protocolVersion));
      // With no cipher from either source the line reads "cipher: unknown". A weak cipher reads,
      // for example, "cipher: RC4-40 (weak)".
      context.PrintLine("cipher: " + (cipher ? CipherText(*cipher) : std::string("unknown")));
    }
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeLogonCommand() {
  return std::make_unique<LogonCommand>();
}

}  // namespace qrv::cli
