// "ps", "windows", "services": the remote task lists; "kill", "close-window", "service": an
// action on one item, checked against the list the server answers with.
#include <algorithm>
#include <cmath>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/control/cli_command_channel.h"
#include "cli/control/control_commands.h"
#include "core/session/command_messages.h"
#include "core/tools/task_items.h"

namespace qrv::cli {
namespace {

// The option table every command in this file parses with. WithPasswordOptions<0> is given no
// options of its own, and the Details texts list the password and account options the commands
// accept.
constexpr auto kPlainOptions = WithPasswordOptions<0>({});
// These are the state numbers ServiceCommand compares a listed service against after start or
// stop. ServiceStateName maps them to "stopped" and "running".
constexpr std::uint32_t kServiceStopped = 1;
constexpr std::uint32_t kServiceRunning = 4;

// Maps a service state number to its name by position: state N reads kNames[N - 1], so 4 gives
// "running" and 3 gives "stopping". A state of 0, 8 or anything larger gives "unknown", which
// keeps the index inside the seven-entry table.
std::string ServiceStateName(std::uint32_t state) {
  static constexpr std::string_view kNames[] = {"stopped",  "starting", "stopping", "running",
                                                "resuming", "pausing",  "paused"};
  return state >= 1 && state <= 7 ? std::string(kNames[state - 1]) : "unknown";
}

// Parses a PID or window handle from the command line. ParseItemNumber must succeed and the text
// must be all digits, so "+5", "-1", " 5" and "0x1f" are refused whatever ParseItemNumber returns,
// and so is an empty string. The failure is a UsageError naming the field, e.g. "PID is a decimal
// number".
std::uint32_t ParseId(const std::string& text, std::string_view what) {
  const auto value = ParseItemNumber(text);
  if (!value || text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageError(std::string(what) + " is a decimal number");
  }
  return *value;
}

// The list a reply carries, as the task manager reads it.
struct TaskLists {
  // ReadLists fills only the member for the page the reply names; the other two stay empty.
  std::vector<TProcessInfo> processes;
  std::vector<TWindowInfo> windows;
  std::vector<TServiceInfo> services;
};

// Decodes the reply's payload as the list of the page its first item names, using the channel's
// code page for text. A reply without items is classed by TaskListPageOf of an empty string. Only
// one vector is filled, so a caller reading a member other than the one the server answered gets
// an empty list.
TaskLists ReadLists(const CommandReply& reply, const platform::AnsiCodePage& codePage) {
  TaskLists lists;
  switch (TaskListPageOf(reply.items.empty() ? std::string() : reply.items[0])) {
    case TaskListPage::kProcesses:
      lists.processes = ReadProcessList(reply.payload, codePage);
      break;
    case TaskListPage::kWindows:
      lists.windows = ReadWindowList(reply.payload, codePage);
      break;
    case TaskListPage::kServices:
      lists.services = ReadServiceList(reply.payload, codePage);
      break;
  }
  return lists;
}

// Prints either one JSON object {"processes": [...]} or a table whose first row is the header.
// JSON carries the raw strings plus path and domain. The table passes user and name through
// Printable and leaves path and domain out.
void PrintProcesses(CliContext& context, const std::vector<TProcessInfo>& processes) {
  if (context.Json()) {
    JsonValue list = JsonValue::Array();
    for (const TProcessInfo& process : processes) {
      // CPU usage is rounded with std::lround, halves away from zero, so 12.5 becomes 13 and 12.4
      // becomes 12 in both outputs.
      list.Append(JsonValue::Object()
                      .Set("id", static_cast<std::int64_t>(process.FProcessId))
                      .Set("name", process.FName)
                      .Set("path", process.FPath)
                      .Set("user", process.FUser)
                      .Set("domain", process.FDomain)
                      .Set("session_id", static_cast<std::int64_t>(process.FSessionId))
                      .Set("cpu_usage", static_cast<std::int64_t>(std::lround(process.FCpuUsage))));
    }
    context.PrintJson(JsonValue::Object().Set("processes", std::move(list)));
    return;
  }
  std::vector<std::vector<std::string>> rows = {{"PID", "SESSION", "CPU", "USER", "NAME"}};
  for (const TProcessInfo& process : processes) {
    rows.push_back({std::to_string(process.FProcessId), std::to_string(process.FSessionId),
                    std::to_string(std::lround(process.FCpuUsage)), Printable(process.FUser),
                    Printable(process.FName)});
  }
  // FormatTable turns the rows into the printed lines, header first. For an empty list, only the
  // header line is printed.
  for (const std::string& line : FormatTable(rows))
    context.PrintLine(line);
}

// Windows print as {"windows": [...]} with the handle, the raw caption and a boolean foreground
// flag, or as a two-column table.
void PrintWindows(CliContext& context, const std::vector<TWindowInfo>& windows) {
  if (context.Json()) {
    JsonValue list = JsonValue::Array();
    for (const TWindowInfo& window : windows) {
      list.Append(JsonValue::Object()
                      .Set("handle", static_cast<std::int64_t>(window.FHandle))
                      .Set("caption", window.FName)
                      .Set("foreground", window.FForeground));
    }
    context.PrintJson(JsonValue::Object().Set("windows", std::move(list)));
    return;
  }
  std::vector<std::vector<std::string>> rows = {{"HANDLE", "CAPTION"}};
  for (const TWindowInfo& window : windows) {
    // "*" marks the foreground window, as the task manager shows it.
    rows.push_back({std::to_string(window.FHandle),
                    (window.FForeground ? "* " : "") + Printable(window.FName)});
  }
  for (const std::string& line : FormatTable(rows))
    context.PrintLine(line);
}

// Services print as {"services": [...]} with the numeric state and the description. The table
// shows the state through ServiceStateName and leaves the description out.
void PrintServices(CliContext& context, const std::vector<TServiceInfo>& services) {
  if (context.Json()) {
    JsonValue list = JsonValue::Array();
    for (const TServiceInfo& service : services) {
      list.Append(JsonValue::Object()
                      .Set("name", service.FName)
                      .Set("display_name", service.FDisplayName)
                      .Set("state", static_cast<std::int64_t>(service.FState))
                      .Set("description", service.FDescription));
    }
    context.PrintJson(JsonValue::Object().Set("services", std::move(list)));
    return;
  }
  std::vector<std::vector<std::string>> rows = {{"NAME", "STATE", "DISPLAY NAME"}};
  for (const TServiceInfo& service : services) {
    rows.push_back({Printable(service.FName), ServiceStateName(service.FState),
                    Printable(service.FDisplayName)});
  }
  for (const std::string& line : FormatTable(rows))
    context.PrintLine(line);
}

// Describes one list command: the name it is invoked by, its help summary, and the command code
// that selects the request to send.
struct ListKind {
  std::string_view name;
  std::string_view summary;
  CommandCode code;
};

// These constants live for the whole program, and ListCommand relies on that because it keeps only
// a reference to its ListKind.
constexpr ListKind kPs{"ps", "list the remote computer's processes", CommandCode::kProcessList};
constexpr ListKind kWindows{"windows", "list the remote computer's top-level windows",
                            CommandCode::kWindowList};
constexpr ListKind kServices{"services", "list the remote computer's services",
                             CommandCode::kServiceList};

// Serves "ps", "windows" and "services" with one class. The kind selects the request, while the
// page the reply names selects which table is printed.
class ListCommand final : public Command {
 public:
  explicit ListCommand(const ListKind& kind) : kind_(kind) {}
  std::string_view Name() const override { return kind_.name; }
  std::string_view Synopsis() const override { return "ENTRY [OPTIONS]"; }
  std::string_view Summary() const override { return kind_.summary; }
  std::string_view Details() const override { return kPasswordDetails; }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kPlainOptions);
    // Exactly one positional is expected: the address-book entry the channel connects to.
    parsed.ExpectPositionals(1, "ENTRY");
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    CommandRequest request;
    // Any code other than the window and service list codes sends a process list request.
    switch (kind_.code) {
      case CommandCode::kWindowList:
        request = WriteWindowListRequest();
        break;
      case CommandCode::kServiceList:
        request = WriteServiceListRequest();
        break;
      default:
        request = WriteProcessListRequest();
    }
    // Ask is given the list command's code along with the request, and the reply it returns is
    // then decoded and printed.
    const CommandReply reply = channel.Ask(request, ToInt(kind_.code));
    const TaskLists lists = ReadLists(reply, channel.CodePage());
    // Printing follows the page the reply names, not the kind asked for. Any page other than
    // windows or services, including a reply without items, goes to the process table.
    switch (TaskListPageOf(reply.items.empty() ? std::string() : reply.items[0])) {
      case TaskListPage::kWindows:
        PrintWindows(context, lists.windows);
        break;
      case TaskListPage::kServices:
        PrintServices(context, lists.services);
        break;
      default:
        PrintProcesses(context, lists.processes);
    }
    return ExitStatus::kDone;
  }

 private:
  // Because this is a reference, the ListKind passed in must outlive the command; the Make
  // functions below pass the namespace-level constants.
  const ListKind& kind_;
};

// Reports a finished action: in JSON mode as an object such as {"kill": {"done": true}}, otherwise
// as the given line.
void ReportDone(CliContext& context, std::string_view name, const std::string& line) {
  if (context.Json()) {
    context.PrintJson(
        JsonValue::Object().Set(std::string(name), JsonValue::Object().Set("done", true)));
  } else {
    context.PrintLine(line);
  }
}

// Sends a kill request and reads the process list the server sends back. The process counts as
// ended only when no entry with that PID remains.
class KillCommand final : public Command {
 public:
  std::string_view Name() const override { return "kill"; }
  std::string_view Synopsis() const override { return "ENTRY PID [OPTIONS]"; }
  std::string_view Summary() const override { return "end a process on the remote computer"; }
  std::string_view Details() const override {
    return "Exit status 1 when the server still lists the process afterwards.\n"
           "  --password PW, --password-file FILE, --user NAME, --domain DOMAIN\n"
           "                            the logon's password and Windows account\n";
  }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kPlainOptions);
    parsed.ExpectPositionals(2, "ENTRY PID");
    // The PID is parsed before the channel is created, so a malformed PID fails with a usage error
    // without opening any connection.
    const std::uint32_t pid = ParseId(parsed.Positionals()[1], "PID");
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    // The kill request goes out with the process-list code, and the reply is read as a process
    // list.
    const CommandReply reply =
        channel.Ask(WriteKillProcessRequest(pid), ToInt(CommandCode::kProcessList));
    const auto processes = ReadLists(reply, channel.CodePage()).processes;
    // Any listed entry with the same PID makes the command fail with exit status kFailed.
    if (std::any_of(processes.begin(), processes.end(),
                    [pid](const TProcessInfo& process) { return process.FProcessId == pid; })) {
      throw CliError(ExitStatus::kFailed, "the server still lists process " + std::to_string(pid));
    }
    ReportDone(context, "kill", "Process " + std::to_string(pid) + " is no longer listed.");
    return ExitStatus::kDone;
  }
};

// Follows the KillCommand pattern for windows: send a close request, read the window list reply,
// and fail if the handle is still listed.
class CloseWindowCommand final : public Command {
 public:
  std::string_view Name() const override { return "close-window"; }
  std::string_view Synopsis() const override { return "ENTRY HANDLE [OPTIONS]"; }
  std::string_view Summary() const override { return "close a window on the remote computer"; }
  std::string_view Details() const override {
    return "HANDLE is a window's handle as \"windows\" lists it. Exit status 1 when the\n"
           "server still lists the window afterwards.\n"
           "  --password PW, --password-file FILE, --user NAME, --domain DOMAIN\n"
           "                            the logon's password and Windows account\n";
  }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kPlainOptions);
    parsed.ExpectPositionals(2, "ENTRY HANDLE");
    // The handle is parsed as a decimal number before connecting, the same form in which "windows"
    // prints handles through std::to_string.
    const std::uint32_t handle = ParseId(parsed.Positionals()[1], "HANDLE");
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    const CommandReply reply =
        channel.Ask(WriteCloseWindowRequest(handle), ToInt(CommandCode::kWindowList));
    const auto windows = ReadLists(reply, channel.CodePage()).windows;
    if (std::any_of(windows.begin(), windows.end(),
                    [handle](const TWindowInfo& window) { return window.FHandle == handle; })) {
      throw CliError(ExitStatus::kFailed,
                     "the server still lists window " + std::to_string(handle));
    }
    ReportDone(context, "close-window",
               "Window " + std::to_string(handle) + " is no longer listed.");
    return ExitStatus::kDone;
  }
};

// Starts or stops a service by name, then checks the service list the server answers with. The
// service must be listed and must be running after start or stopped after stop.
class ServiceCommand final : public Command {
 public:
  std::string_view Name() const override { return "service"; }
  std::string_view Synopsis() const override { return "ENTRY start|stop NAME [OPTIONS]"; }
  std::string_view Summary() const override {
    return "start or stop a service on the remote computer";
  }
  std::string_view Details() const override {
    return "NAME is the service's name as \"services\" lists it. Exit status 1 when the\n"
           "server does not list the service in the state asked for afterwards.\n"
           "  --password PW, --password-file FILE, --user NAME, --domain DOMAIN\n"
           "                            the logon's password and Windows account\n";
  }
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kPlainOptions);
    parsed.ExpectPositionals(3, "ENTRY start|stop NAME");
    const std::string& verb = parsed.Positionals()[1];
    // The verb is checked before connecting, so "restart" is a usage error without any connection.
    if (verb != "start" && verb != "stop") throw UsageError("the action is start or stop");
    const std::string& name = parsed.Positionals()[2];
    const bool start = verb == "start";
    CliCommandChannel channel(context, parsed, parsed.Positionals()[0]);
    const CommandReply reply =
        channel.Ask(WriteControlServiceRequest(name, start), ToInt(CommandCode::kServiceList));
    const auto services = ReadLists(reply, channel.CodePage()).services;
    // Names are compared with std::string equality, so the name must match the listed one exactly,
    // including case.
    const auto found =
        std::find_if(services.begin(), services.end(),
                     [&](const TServiceInfo& service) { return service.FName == name; });
    if (found == services.end()) {
      throw CliError(ExitStatus::kFailed,
                     "the server lists no service \"" + Printable(name) + "\"");
    }
    // The wanted state is 4 for start and 1 for stop, and a service still changing state fails.
    // For example, stop with the server listing state 3 reports "is stopping" and exits with
    // kFailed.
    const std::uint32_t wanted = start ? kServiceRunning : kServiceStopped;
    if (found->FState != wanted) {
      throw CliError(ExitStatus::kFailed, "the service \"" + Printable(name) + "\" is " +
                                              ServiceStateName(found->FState));
    }
    ReportDone(context, "service",
               "The service \"" + Printable(name) + "\" is " + ServiceStateName(wanted) + ".");
    return ExitStatus::kDone;
  }
};

}  // namespace

// Each Make function returns a new command object; the three list commands differ only in the
// ListKind constant they reference.
std::unique_ptr<Command> MakePsCommand() {
  return std::make_unique<ListCommand>(kPs);
}
std::unique_ptr<Command> MakeWindowsCommand() {
  return std::make_unique<ListCommand>(kWindows);
}
std::unique_ptr<Command> MakeServicesCommand() {
  return std::make_unique<ListCommand>(kServices);
}
std::unique_ptr<Command> MakeKillCommand() {
  return std::make_unique<KillCommand>();
}
std::unique_ptr<Command> MakeCloseWindowCommand() {
  return std::make_unique<CloseWindowCommand>();
}
std::unique_ptr<Command> MakeServiceCommand() {
  return std::make_unique<ServiceCommand>();
}

}  // namespace qrv::cli
