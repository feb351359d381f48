// The conventions every command of the client follows: global options, a command's own
// options before or after its arguments, ENTRY, exit statuses, passwords and --json.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "cli/cli_error.h"
#include "cli/command_arguments.h"
#include "cli/entry_resolver.h"
#include "cli/exit_status.h"
#include "cli/json_value.h"
#include "cli/password_input.h"
#include "cli_run.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/options_store.h"
#include "core/base/error_table.h"
#include "core/platform/tcp_socket.h"

namespace qrv {
namespace {

using cli::ExitStatus;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// --- The dispatcher

struct DispatchCase {
  std::vector<std::string> arguments;
  ExitStatus status;
  // An empty text matches any output, because find("") returns 0.
  const char* inOut;  // a text the output must hold ("" for none)
  const char* inErr;  // a text the error output must hold
};

TEST(CliDispatchTest, GlobalOptionsCommandsAndHelp) {
  testing::TempFolder temp;
  const std::string data = (temp.Path() / "data").string();
  // Only the cases that open the address book pass --data-dir, each pointing at the temporary
  // folder.
  const DispatchCase cases[] = {
      {{"--help"}, ExitStatus::kDone, "Usage: quorvane-cli", ""},
      {{"--version"}, ExitStatus::kDone, "quorvane-cli ", ""},
      {{}, ExitStatus::kUsage, "", "Usage: quorvane-cli"},
      {{"--no-such-option"}, ExitStatus::kUsage, "", "unknown option --no-such-option"},
      {{"--data-dir"}, ExitStatus::kUsage, "", "--data-dir needs a value"},
      {{"frobnicate"}, ExitStatus::kUsage, "", "unknown command \"frobnicate\""},
      {{"book"}, ExitStatus::kUsage, "", "quorvane-cli book list"},
      {{"book", "--help"}, ExitStatus::kDone, "quorvane-cli book export FILE", ""},
      {{"book", "frob"}, ExitStatus::kUsage, "", "unknown command \"book frob\""},
      {{"book", "add", "--help"}, ExitStatus::kDone, "--cascade-host ENTRY", ""},
      {{"--data-dir", data, "book", "list"}, ExitStatus::kDone, "ID  CAPTION", ""},
      {{"--data-dir=" + data, "book", "list"}, ExitStatus::kDone, "ID  CAPTION", ""},
      {{"--data-dir", data, "--json", "book", "list"}, ExitStatus::kDone, "{\"entries\":[]}", ""},
      // Global options belong before the command, and the message says so.
      {{"--data-dir", data, "book", "list", "--json"},
       ExitStatus::kUsage,
       "",
       "--json go before the command"},
      {{"book", "list", "--data-dir", data}, ExitStatus::kUsage, "", "go before the command"},
      {{"--data-dir", data, "book", "list", "extra"},
       ExitStatus::kUsage,
       "",
       "unexpected argument \"extra\""},
      {{"--data-dir", data, "book", "show"}, ExitStatus::kUsage, "", "ENTRY is missing"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& argument : c.arguments)
      line += argument + " ";
    SCOPED_TRACE(line);
    // RunRaw runs exactly the words given. Each case is checked for its status and for both
    // outputs, so a text expected on one stream is also looked for there.
    const testing::CliResult result = testing::CliRunner::RunRaw(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_TRUE(Contains(result.out, c.inOut)) << result.out;
    EXPECT_TRUE(Contains(result.err, c.inErr)) << result.err;
  }
}

TEST(CliDispatchTest, FailuresInJsonModeAreJsonDocumentsToo) {
  testing::CliRunner cli;
  const testing::CliResult missing = cli.Run({"book", "show", "nowhere"}, true);
  EXPECT_EQ(missing.status, ExitStatus::kFailed);
  // In JSON mode a failure is written to standard output as one document ending in a newline, with
  // the exit status as a number (1 for a failure, 2 for misuse).
  EXPECT_EQ(missing.out,
            "{\"error\":{\"exit_status\":1,\"message\":\"no entry \\\"nowhere\\\" in the address "
            "book\"}}\n");
  const testing::CliResult usage = cli.Run({"book", "add", "--caption"}, true);
  EXPECT_EQ(usage.status, ExitStatus::kUsage);
  EXPECT_EQ(usage.out, "{\"error\":{\"exit_status\":2,\"message\":\"--caption needs a value\"}}\n");
}

TEST(CliDispatchTest, ExitStatusesOfCoreErrors) {
  // Connection failures and timeouts map to kUnreachable and authentication refusals to
  // kLogonRefused; every other kind listed maps to kFailed.
  const std::pair<ErrorKind, ExitStatus> cases[] = {
      {ErrorKind::kConnectionFailed, ExitStatus::kUnreachable},
      {ErrorKind::kTimeout, ExitStatus::kUnreachable},
      {ErrorKind::kAuthenticationRefused, ExitStatus::kLogonRefused},
      {ErrorKind::kConnectionClosed, ExitStatus::kFailed},
      {ErrorKind::kProtocolError, ExitStatus::kFailed},
      {ErrorKind::kFileError, ExitStatus::kFailed},
      {ErrorKind::kCryptoError, ExitStatus::kFailed},
      {ErrorKind::kCancelled, ExitStatus::kFailed},
      {ErrorKind::kRefused, ExitStatus::kFailed},
      {ErrorKind::kNoRoute, ExitStatus::kFailed},
  };
  for (const auto& [kind, status] : cases) {
    SCOPED_TRACE(std::string(ErrorKindName(kind)));
    EXPECT_EQ(cli::ExitStatusFor(kind), status);
  }
  // The numbers are fixed, since scripts read them: 0 done, 1 failed, 2 usage, 3 unreachable, 4
  // logon refused.
  EXPECT_EQ(static_cast<int>(ExitStatus::kDone), 0);
  EXPECT_EQ(static_cast<int>(ExitStatus::kFailed), 1);
  EXPECT_EQ(static_cast<int>(ExitStatus::kUsage), 2);
  EXPECT_EQ(static_cast<int>(ExitStatus::kUnreachable), 3);
  EXPECT_EQ(static_cast<int>(ExitStatus::kLogonRefused), 4);
}

// Every feature's outcome through the error table to the exit status the command line ends
// with, and the language key the windows and the command line show.
TEST(CliDispatchTest, ExitStatusesOfFeatureOutcomes) {
  struct Case {
    const char* what;
    ErrorEntry entry;
    std::optional<ExitStatus> status;  // none: not an error
    std::string_view key;
  };
  // Some outcomes have no language key (""). Render code 9 has no entry of its own and falls back
  // to the interrupted key. An authentication refusal wrapped by CommandErrorOf ends as kFailed,
  // not kLogonRefused, as the case list demands.
  const Case cases[] = {
      {"logged on", ErrorOf(LogonOutcome::kLoggedOn), std::nullopt, ""},
      {"server answered", ErrorOf(LogonOutcome::kServerAnswered), std::nullopt, ""},
      {"no route", ErrorOf(LogonOutcome::kNoRoute), ExitStatus::kFailed, ""},
      {"unreachable", ErrorOf(LogonOutcome::kUnreachable), ExitStatus::kUnreachable, ""},
      {"password refused", ErrorOf(LogonOutcome::kPasswordRefused), ExitStatus::kLogonRefused, ""},
      {"account refused", ErrorOf(LogonOutcome::kAccountRefused), ExitStatus::kLogonRefused, ""},
      {"level too high", ErrorOf(LogonOutcome::kLevelTooHigh), ExitStatus::kFailed, ""},
      {"weak refused", ErrorOf(LogonOutcome::kWeakRefused), ExitStatus::kFailed, ""},
      {"logon failed", ErrorOf(LogonOutcome::kFailed), ExitStatus::kFailed, ""},
      {"screen ok", ErrorOf(kRenderOk), std::nullopt, ""},
      {"screen busy", ErrorOf(kRenderServerBusy), ExitStatus::kFailed, "fm_render_server_busy"},
      {"screen not authorised", ErrorOf(kRenderNotAuthorised), ExitStatus::kLogonRefused,
       "fm_render_necessary_authorized"},
      {"screen unable to connect", ErrorOf(kRenderUnableToConnect), ExitStatus::kUnreachable,
       "fm_render_unable_to_connect"},
      {"screen interrupted", ErrorOf(kRenderInterrupted), ExitStatus::kFailed,
       "fm_render_connection_interrupted"},
      {"screen code unknown", ErrorOf(static_cast<RenderErrorCode>(9)), ExitStatus::kFailed,
       "fm_render_connection_interrupted"},
      {"transfer done", TransferErrorOf(kTransferDone), std::nullopt, ""},
      {"transfer broke off", TransferErrorOf(kTransferBrokeOff), ExitStatus::kFailed,
       "ftp_op_errors_of_data_tansfer"},
      {"transfer cancelled", TransferErrorOf(kTransferCancelled), ExitStatus::kFailed,
       "ftp_op_operation_canceled_by_user"},
      {"transfer without list", TransferErrorOf(kTransferNoList), ExitStatus::kFailed,
       "ftp_op_during_build_file_list_errors"},
      {"server reply 183", TransferErrorOf(183), ExitStatus::kFailed, ""},
      {"request unreachable", CommandErrorOf(ErrorKind::kConnectionFailed),
       ExitStatus::kUnreachable, ""},
      {"request timed out", CommandErrorOf(ErrorKind::kTimeout), ExitStatus::kUnreachable, ""},
      {"request refused on its way", CommandErrorOf(ErrorKind::kAuthenticationRefused),
       ExitStatus::kFailed, ""},
      {"request key revoked", CommandErrorOf(ErrorKind::kCryptoError), ExitStatus::kFailed, ""},
      {"request failed, kind unknown", CommandErrorOf(std::nullopt), ExitStatus::kFailed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.entry.key, c.key);
    // A kind is present exactly when an exit status is expected; this is an ASSERT, so a mismatch
    // ends the whole test.
    ASSERT_EQ(c.entry.kind.has_value(), c.status.has_value());
    if (c.status) {
      EXPECT_EQ(cli::ExitStatusFor(*c.entry.kind), *c.status);
    }
  }
}

// The session environment is read once per command: a code page the system does not know is
// reported once, whatever session the command runs, and the command goes on with the
// default (here to a closed port: not reachable). Planning a route uses no code page.
TEST(CliSessionTest, AnUnknownCodePageIsReportedOncePerCommand) {
  testing::CliRunner cli;
  std::filesystem::create_directories(cli.DataFolder());
  {
    OptionsStore options(cli.DataFolder());
    // The block closes the store before the client runs and reads the option.
    ASSERT_TRUE(options.WriteOption(kOptAnsiCodePage, OptionValue(std::string("NO-SUCH-PAGE"))));
  }
  std::uint16_t closedPort = 0;
  {
    // The listener takes a free port (0) and is destroyed at the end of the block, so this test no
    // longer listens on closedPort.
    platform::TcpListener listener;
    listener.Listen("127.0.0.1", 0);
    closedPort = listener.Port();
  }
  const std::string closed = "127.0.0.1:" + std::to_string(closedPort);
  const std::string warning =
      "quorvane-cli: warning: the code page \"NO-SUCH-PAGE\" is unknown; WINDOWS-1252 is used\n";
  const struct {
    std::vector<std::string> arguments;
    ExitStatus status;
    int warnings;
  } cases[] = {
      {{"status", closed}, ExitStatus::kUnreachable, 1},
      {{"logon", closed, "--password", "pw"}, ExitStatus::kUnreachable, 1},
      {{"ls", closed, "C:\\", "--password", "pw"}, ExitStatus::kUnreachable, 1},
      {{"keepalive", closed, "--password", "pw"}, ExitStatus::kUnreachable, 1},
      {{"screenshot", closed, "--out", (cli.Temp().Path() / "s.png").string(), "--password", "pw"},
       ExitStatus::kUnreachable,
       1},
      {{"route", closed}, ExitStatus::kDone, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const testing::CliResult result = cli.Run(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    int warnings = 0;
    // Every occurrence of the warning is counted; starting each search at at + 1 finds repeats.
    for (std::size_t at = result.err.find(warning); at != std::string::npos;
         at = result.err.find(warning, at + 1))
      ++warnings;
    EXPECT_EQ(warnings, c.warnings) << result.err;
  }
}

// --- A command's own options

constexpr cli::OptionDefinition kOptions[] = {{"--port", true}, {"--flag", false}};

TEST(CommandArgumentsTest, OptionsStandBeforeOrAfterTheArguments) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> positionals;
    const char* port;  // nullptr: not given
    bool flag;
  };
  // "--" ends the options, so "--flag" after it is positional. A value that begins with "-" still
  // belongs to --port, and "--port=" gives an empty value.
  const Case cases[] = {
      {{"a", "--port", "7", "b"}, {"a", "b"}, "7", false},
      {{"--flag", "a", "b", "--port=8"}, {"a", "b"}, "8", true},
      {{"a", "--", "--flag", "-"}, {"a", "--flag", "-"}, nullptr, false},
      {{"--port", "-", "-"}, {"-"}, "-", false},  // a value may start with a dash
      {{"--port="}, {}, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const cli::CommandArguments parsed(c.words, kOptions);
    EXPECT_EQ(parsed.Positionals(), c.positionals);
    EXPECT_EQ(parsed.Has("--port"), c.port != nullptr);
    if (c.port != nullptr) {
      EXPECT_EQ(parsed.Value("--port"), c.port);
    }
    EXPECT_EQ(parsed.Has("--flag"), c.flag);
  }
}

TEST(CommandArgumentsTest, WrongOptionsAreUsageErrors) {
  // An unknown option, a missing value, a repeated option, a value given to a flag and a
  // single-dash option are each a UsageError.
  const std::vector<std::string> cases[] = {
      {"--other"}, {"--port"}, {"--port", "1", "--port", "2"}, {"--flag=yes"}, {"-x"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    EXPECT_THROW(cli::CommandArguments(words, kOptions), cli::UsageError);
  }
}

TEST(CommandArgumentsTest, Ports) {
  EXPECT_EQ(cli::ParsePort("1"), 1);
  EXPECT_EQ(cli::ParsePort("65535"), 65535);
  // Only plain digits in 1..65535 are ports; a sign, a trailing letter, an empty string or a
  // leading space is refused.
  for (const char* bad : {"0", "65536", "-1", "+5", "5x", "", " 5"}) {
    EXPECT_EQ(cli::ParsePort(bad), std::nullopt) << bad;
  }
}

// --- ENTRY

TEST(EntryTest, HostAndPort) {
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;  // 0: none
  };
  // A bracketed IPv6 address may carry a port; a bare one is taken whole as the host, zone
  // included. An empty, zero or too-large port and an unclosed bracket are invalid.
  const Case cases[] = {
      {"127.0.0.1", true, "127.0.0.1", 0},
      {"127.0.0.1:5651", true, "127.0.0.1", 5651},
      {"lab-pc.example", true, "lab-pc.example", 0},
      {"[::1]:5652", true, "::1", 5652},
      {"[::1]", true, "::1", 0},
      {"::1", true, "::1", 0},
      {"fe80::1%eth0", true, "fe80::1%eth0", 0},
      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:99999", false, "", 0},
      {"[::1", false, "", 0},
      {"[::1]x", false, "", 0},
      {"two words", false, "", 0},
      {"semi;colon", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = cli::ParseHostAndPort(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!parsed) continue;
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port.value_or(0), c.port);
  }
}

TEST(EntryTest, AnIdACaptionOrAServerNotInTheAddressBook) {
  testing::TempFolder temp;
  TQRVConnectionManager book(temp.Path() / "connections_3.4.xml");
  OptionsStore options(temp.Path());
  auto lab = book.NewConnection();
  lab->Edit([&](ConnectionSettings& settings) { settings.Caption = "Lab PC"; });
  lab->FInternalID = "{AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE}";
  book.AddConnection(lab);
  auto twin1 = book.NewConnection();
  twin1->Edit([&](ConnectionSettings& settings) { settings.Caption = "Twin"; });
  book.AddConnection(twin1);
  auto twin2 = book.NewConnection();
  twin2->Edit([&](ConnectionSettings& settings) { settings.Caption = "twin "; });
  book.AddConnection(twin2);
  using cli::EntryScope;

  // An ID matches regardless of case and surrounding spaces, and so does a caption ("  lab pc").
  EXPECT_EQ(cli::ResolveEntry(book, options, lab->FInternalID, EntryScope::kAddressBook).record,
            lab);
  EXPECT_EQ(cli::ResolveEntry(book, options, " {aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee} ",
                              EntryScope::kAddressBook)
                .record,
            lab);
  EXPECT_EQ(cli::ResolveEntry(book, options, "  lab pc", EntryScope::kAddressBook).record, lab);
  // twin2 is still reachable by its ID, even though its caption names no entry on its own.
  EXPECT_EQ(cli::ResolveEntry(book, options, twin2->FInternalID, EntryScope::kAddressBook).record,
            twin2);
  // A caption that several entries have names none of them.
  EXPECT_THROW(cli::ResolveEntry(book, options, "TWIN", EntryScope::kAnyServer), cli::UsageError);
  EXPECT_THROW(cli::ResolveEntry(book, options, "  ", EntryScope::kAnyServer), cli::UsageError);
  // host[:port]: only where a server outside the address book will do.
  EXPECT_THROW(cli::ResolveEntry(book, options, "127.0.0.9", EntryScope::kAddressBook),
               cli::CliError);
  const cli::ResolvedEntry server =
      cli::ResolveEntry(book, options, "127.0.0.9:5700", EntryScope::kAnyServer);
  EXPECT_FALSE(server.inAddressBook);
  EXPECT_EQ(server.record->Settings()->PeerHost, "127.0.0.9");
  EXPECT_EQ(server.record->Settings()->FPort, 5700);
  EXPECT_EQ(cli::ResolveEntry(book, options, "127.0.0.9", EntryScope::kAnyServer)
                .record->Settings()
                ->FPort,
            5650);                           // option 20
  EXPECT_EQ(book.Connections().size(), 3u);  // nothing was added
  EXPECT_THROW(cli::ResolveEntry(book, options, "no such entry", EntryScope::kAnyServer),
               cli::CliError);
}

// --- Passwords

constexpr cli::OptionDefinition kPasswordOnly[] = {cli::kPasswordOptions[0],
                                                   cli::kPasswordOptions[1]};

TEST(PasswordInputTest, FromTheCommandLineStandardInputOrAFile) {
  testing::TempFolder temp;
  const auto file = temp.Write("pw.txt", "from file\r\nsecond line\n");
  const auto empty = temp.Write("empty.txt", "");
  struct Case {
    std::vector<std::string> words;
    std::string input;
    std::optional<std::string> password;
  };
  // Only the first line is used, with its CR LF or LF removed; input without a line end is taken
  // whole.
  const Case cases[] = {
      {{}, "", std::nullopt},
      {{"--password", "on line"}, "", "on line"},
      {{"--password", "-"}, "from stdin\nnext\n", "from stdin"},
      {{"--password", "-"}, "no line end", "no line end"},
      {{"--password=-"}, "crlf\r\n", "crlf"},
      {{"--password-file", file.string()}, "", "from file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    std::istringstream in(c.input);
    EXPECT_EQ(cli::ReadPassword(cli::CommandArguments(c.words, kPasswordOnly), in), c.password);
  }
  std::istringstream nothing;
  const std::vector<std::string> both = {"--password", "x", "--password-file", file.string()};
  // Giving both --password and --password-file is a UsageError.
  EXPECT_THROW(cli::ReadPassword(cli::CommandArguments(both, kPasswordOnly), nothing),
               cli::UsageError);
  // Empty standard input, an empty file and a missing file each fail with kFailed instead of a
  // usage error.
  const std::vector<std::vector<std::string>> failing = {
      {"--password", "-"},
      {"--password-file", empty.string()},
      {"--password-file", (temp.Path() / "absent").string()},
  };
  for (const auto& words : failing) {
    SCOPED_TRACE(::testing::PrintToString(words));
    try {
      cli::ReadPassword(cli::CommandArguments(words, kPasswordOnly), nothing);
      ADD_FAILURE() << "no error";
    } catch (const cli::CliError& error) {
      EXPECT_EQ(error.Status(), ExitStatus::kFailed);
    }
  }
}

// --- JSON

TEST(JsonValueTest, WritesValidJsonForAnyText) {
  cli::JsonValue object = cli::JsonValue::Object();
  object.Set("text", "quote \" backslash \\ tab \t line\r\n bell \x07 del \x7F");
  object.Set("utf8", "B\xC3\xBCro \xF0\x9F\x98\x80");
  object.Set("bad",
             "a\xFF"
             "b\xC3"
             "c\xED\xA0\x80");  // a stray byte, a cut sequence, a surrogate
  object.Set("number", -12);
  object.Set("flag", false);
  object.Set("none", cli::JsonValue());
  object.Set("list", cli::JsonValue::Array().Append(1).Append("two"));
  // Setting a key that exists changes its value but keeps its place after "bad" in the dump.
  object.Set("number", 13);  // replaces, keeping the place
  EXPECT_EQ(object.Dump(),
            "{\"text\":\"quote \\\" backslash \\\\ tab \\t line\\r\\n bell \\u0007 del \\u007F\","
            "\"utf8\":\"B\xC3\xBCro \xF0\x9F\x98\x80\","
            "\"bad\":\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD"
            "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\","
            "\"number\":13,\"flag\":false,\"none\":null,\"list\":[1,\"two\"]}");
}

}  // namespace
}  // namespace qrv
