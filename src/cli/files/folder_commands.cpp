// "mkdir ENTRY PATH" and "rename ENTRY OLD NEW": one request, one reply from the server.
#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_registry.h"
#include "cli/files/cli_transfer.h"
#include "cli/files/file_commands.h"

namespace qrv::cli {
namespace {

// One row per request command; paths is the number of path words after ENTRY (1 for mkdir, 2 for
// rename), used both to check the word count and as the words sent.
struct RequestKind {
  std::string_view name;
  std::string_view synopsis;
  std::string_view summary;
  FtpCommand command;
  std::size_t paths;
};

constexpr RequestKind kMkdir{"mkdir", "ENTRY PATH [OPTIONS]", "create a folder on the server",
                             FtpCommand::kCreateFolder, 1};
constexpr RequestKind kRename{"rename", "ENTRY OLD NEW [OPTIONS]",
                              "rename a file or folder on the server", FtpCommand::kRename, 2};

// Holds only a reference to its RequestKind; kMkdir and kRename are namespace-scope constants, so
// the reference stays valid as long as the command does.
class RequestCommand final : public Command {
 public:
  explicit RequestCommand(const RequestKind& kind) : kind_(kind) {}

  std::string_view Name() const override { return kind_.name; }
  std::string_view Synopsis() const override { return kind_.synopsis; }
  std::string_view Summary() const override { return kind_.summary; }
  std::string_view Details() const override {
    return "Paths are full paths in the server's syntax (C:\\Data\\new or /srv/new).\n"
           "  --password PW, --password-file FILE   the logon password\n"
           "  --user NAME, --domain DOMAIN          the Windows account, for a server that\n"
           "                                        asks for one\n"
           "Exit status 1 when the server refuses (its reply code is printed).\n"
           "Ctrl+C cancels (exit status 1); a second Ctrl+C ends the session at once.\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kFileOptions);
    // The usage text is the synopsis cut before " [", so "ENTRY OLD NEW [OPTIONS]" is reported as
    // "ENTRY OLD NEW".
    parsed.ExpectPositionals(1 + kind_.paths, kind_.synopsis.substr(0, kind_.synopsis.find(" [")));
    const std::vector<std::string>& words = parsed.Positionals();
    CliTransfer transfer(context, parsed, words[0]);
    // Every word after ENTRY becomes the first list of the request, in order, so rename sends
    // {OLD, NEW}; the other two lists are empty.
    const auto thread = transfer.RunCommand(
        kind_.command, {std::vector<std::string>(words.begin() + 1, words.end()), {}, {}});
    const std::int32_t reply = thread->ErrorCode();
    // The JSON object is printed before the exit status is decided, so a refused request still
    // prints one, keyed by the command name with its reply code.
    if (context.Json()) {
      context.PrintJson(
          JsonValue::Object().Set(std::string(kind_.name),
                                  JsonValue::Object().Set("done", reply == 0).Set("reply", reply)));
    }
    if (reply == kTransferDone) return ExitStatus::kDone;
    // The error kind comes from the reply's transfer error, or kRefused when it has none; the
    // message names words[1], the only path for mkdir and OLD for rename.
    CliSession::Fail(TransferErrorOf(reply).kind.value_or(ErrorKind::kRefused),
                     "the server refused to " + std::string(kind_.name) + " \"" +
                         Printable(words[1]) + "\" (reply " + std::to_string(reply) + ")");
  }

 private:
  const RequestKind& kind_;
};

}  // namespace

std::unique_ptr<Command> MakeMkdirCommand() {
  return std::make_unique<RequestCommand>(kMkdir);
}
std::unique_ptr<Command> MakeRenameCommand() {
  return std::make_unique<RequestCommand>(kRename);
}

// Registers all eight file commands in this order; get, put, mv-get, mv-put and rm come from
// transfer_commands.cpp, ls from ls_command.cpp.
void AddFileCommands(CommandRegistry& registry) {
  registry.Add(MakeLsCommand());
  registry.Add(MakeGetCommand());
  registry.Add(MakePutCommand());
  registry.Add(MakeMoveGetCommand());
  registry.Add(MakeMovePutCommand());
  registry.Add(MakeRmCommand());
  registry.Add(MakeMkdirCommand());
  registry.Add(MakeRenameCommand());
}

}  // namespace qrv::cli
