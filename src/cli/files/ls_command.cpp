// "ls ENTRY PATH": a remote folder's entries (or the drives, for ":COMPUTER:" or an empty
// PATH), as a table or as JSON.
#include <chrono>
#include <cstdio>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/files/cli_transfer.h"
#include "cli/files/file_commands.h"
#include "core/filetransfer/local_delete.h"
#include "core/filetransfer/remote_path.h"

namespace qrv::cli {
namespace {

// Types 0 and below without a case of their own, and any other unlisted type, are labelled
// "drive".
std::string_view KindOf(const TQRVFile& entry) {
  switch (entry.FItemType) {
    case kItemFile:
      return "file";
    case kItemFolder:
      return "folder";
    case kItemParent:
      return "parent";
    case kItemRemovableDrive:
      return "removable drive";
    case kItemOpticalDrive:
      return "optical drive";
    default:
      return "drive";
  }
}

// "2010-01-01 12:30:00" (UTC); empty for a date that is not set or not representable.
std::string DateText(DateTime date) {
  // A zero date, or one ToTimePoint cannot represent, gives empty text, so the table cell and the
  // JSON fields are "" rather than a made-up date.
  const auto time = date.IsZero() ? std::nullopt : date.ToTimePoint();
  if (!time) return {};
  using namespace std::chrono;
  // Splits the time at its day boundary: a time 45000 seconds after midnight gives that day plus
  // 12h 30m 0s, printed as 12:30:00.
  const auto day = floor<days>(*time);
  const year_month_day ymd(day);
  const hh_mm_ss clock(floor<seconds>(*time - day));
  // 32 bytes hold the 19 characters of the format plus its terminator; snprintf truncates rather
  // than overruns for an out-of-range year.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

// The name a listing shows: the last part of a path, the whole of a drive's root.
std::string ShownName(const TQRVFile& entry) {
  // Positive item types and the parent entry show FFileName whole; every other entry is cut to its
  // last path part below.
  if (entry.FItemType > 0 || entry.FItemType == kItemParent) return entry.FFileName;
  std::string path = entry.FFileName;
  // Trailing delimiters are dropped first, keeping at least one character: "C:\Data\" gives
  // "Data", while a lone "/" stays "/".
  while (path.size() > 1 && IsPathDelimiter(path.back()))
    path.pop_back();
  const std::size_t last = path.find_last_of("\\/");
  // A name without any "\" or "/" is shown as it is.
  return last == std::string::npos ? path : path.substr(last + 1);
}

class LsCommand final : public Command {
 public:
  std::string_view Name() const override { return "ls"; }
  std::string_view Synopsis() const override { return "ENTRY PATH [OPTIONS]"; }
  std::string_view Summary() const override { return "list a folder of an entry's server"; }
  std::string_view Details() const override {
    return "PATH is in the server's syntax (C:\\Data\\ or /srv/); \"\" or :COMPUTER: lists\n"
           "the drives, :DOCUMENTS: the user's documents.\n"
           "  --password PW, --password-file FILE   the logon password\n"
           "  --user NAME, --domain DOMAIN          the Windows account, for a server that\n"
           "                                        asks for one\n"
           "Ctrl+C cancels (exit status 1); a second Ctrl+C ends the session at once.\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kFileOptions);
    parsed.ExpectPositionals(2, "ENTRY PATH");
    CliTransfer transfer(context, parsed, parsed.Positionals()[0]);
    const std::string& path = parsed.Positionals()[1];
    // PATH is the only item of the list request; the reply's result text is turned into entries by
    // ParseEntries.
    const auto list = transfer.RunCommand(FtpCommand::kList, {{path}, {}, {}});
    // Any reply but kTransferDone ends the command with the mapped error kind, or kRefused, and
    // the reply code in the message.
    if (list->ErrorCode() != kTransferDone) {
      CliSession::Fail(TransferErrorOf(list->ErrorCode()).kind.value_or(ErrorKind::kRefused),
                       "the server cannot list \"" + Printable(path) + "\" (reply " +
                           std::to_string(list->ErrorCode()) + ")");
    }
    const std::vector<TQRVFile> entries = ParseEntries(list->Result());
    // JSON mode prints every entry with its full path beside the shown name, then returns without
    // printing the table.
    if (context.Json()) {
      JsonValue array = JsonValue::Array();
      for (const TQRVFile& entry : entries) {
        array.Append(JsonValue::Object()
                         .Set("name", ShownName(entry))
                         .Set("path", entry.FFileName)
                         .Set("kind", KindOf(entry))
                         .Set("size", entry.FSize)
                         .Set("attributes", entry.FAttr)
                         .Set("modified", DateText(entry.FModifDate))
                         .Set("created", DateText(entry.FCreateDate)));
      }
      context.PrintJson(JsonValue::Object().Set("entries", std::move(array)));
      return ExitStatus::kDone;
    }
    std::vector<std::vector<std::string>> rows = {
        {"KIND", "SIZE", "MODIFIED (UTC)", "ATTR", "NAME"}};
    for (const TQRVFile& entry : entries) {
      // The size column is filled only for files; the name goes through Printable in the table,
      // while in JSON it is left as is and QuoteTo escapes it.
      rows.push_back({std::string(KindOf(entry)), entry.IsFile() ? std::to_string(entry.FSize) : "",
                      DateText(entry.FModifDate), entry.FAttr, Printable(ShownName(entry))});
    }
    // The header row is the first row given to FormatTable, so it is laid out together with the
    // entries.
    for (const std::string& line : FormatTable(rows))
      context.PrintLine(line);
    return ExitStatus::kDone;
  }
};

}  // namespace

std::unique_ptr<Command> MakeLsCommand() {
  return std::make_unique<LsCommand>();
}

}  // namespace qrv::cli
