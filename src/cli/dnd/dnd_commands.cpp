// "dnd-put" and "dnd-get": the drag-and-drop helper of a remote screen window driven from a
// shell. The drop and the release of the button happen at once, as a quick user would do
// them; the copies run through the copy engine as the copy window runs them.
#include "cli/dnd/dnd_commands.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <optional>

#include "cli/book/book_output.h"
#include "cli/cli_context.h"
#include "cli/cli_error.h"
#include "cli/command_registry.h"
#include "cli/files/cli_transfer.h"
#include "core/dnd/drag_drop_viewer.h"
#include "core/filetransfer/file_entry.h"
#include "core/filetransfer/local_files.h"
#include "core/filetransfer/remote_path.h"

namespace qrv::cli {
namespace {

namespace fs = std::filesystem;

// How long a drag out waits for the server to offer something: the helper's own timer.
constexpr auto kOfferPatience = TDragDropViewer::kTerminateChannelInterval;

// The six file options in their order, then --monitor last, so dnd-put can take only the first six
// with first(6) while dnd-get takes all seven.
constexpr std::array<OptionDefinition, 7> kDnDOptions = {{
    kFileOptions[0],
    kFileOptions[1],
    kFileOptions[2],
    kFileOptions[3],
    kFileOptions[4],
    kFileOptions[5],
    {"--monitor", true},
}};

// Turns a command-line path into an absolute, lexically normalized path without trailing slashes;
// the loop stops at size 1, so "/" stays "/". Example: "docs/" run from /home/u becomes
// "/home/u/docs/" and then "/home/u/docs". Symlinks are not resolved, because lexically_normal
// only works on the text.
std::string LocalPath(const std::string& text) {
  std::string path = fs::absolute(fs::path(text)).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// The helper of one command, on the session's main thread, with the copies it asks for
// kept until the command's loop runs them (a copy runs the main thread itself).
class CliDragDrop {
 public:
  // The viewer is handed timers_, so timers_ must be declared before viewer_; the order of the
  // member declarations, not this initializer list, decides which is built first.
  explicit CliDragDrop(CliTransfer& transfer)
      : transfer_(transfer),
        timers_(transfer.Session().MainThread()),
        viewer_(transfer.Session().Entry(),
                {transfer.Session().Route(), transfer.Session().MainThread(), timers_,
                 transfer.Session().Context().DataFolder()}) {
    // The setting is read once, here. The enabled query reports its negation as captured now, and
    // the throw comes only after every handler is set, so a disabled entry fails before any drag
    // starts.
    const bool disabled = transfer.Session().Entry()->Settings()->FDisableDnD;
    viewer_.OnQueryEnabled = [disabled](bool& enabled) { enabled = !disabled; };
    viewer_.OnEndDragDrop = [this] { ended_ = true; };
    // Only stores the request and its completion callback; the copy runs later, from the command's
    // own loop through RunPendingCopy, not inside the viewer's callback. A second request before
    // then replaces the first.
    viewer_.OnStartCopy = [this](DnDCopyRequest request, std::function<void(bool)> completed) {
      copy_ = std::move(request);
      copyCompleted_ = std::move(completed);
    };
    // Same pattern for a drag out: the request waits for dnd-get, and the end callback waits for
    // SourceEnded.
    viewer_.OnStartDropSource = [this](DnDDropSourceRequest request, std::function<void()> ended) {
      source_ = std::move(request);
      sourceEnded_ = std::move(ended);
    };
    if (disabled) throw CliError(ExitStatus::kFailed, "drag and drop is off for this entry");
  }

  TDragDropViewer& Viewer() { return viewer_; }
  bool Ended() const { return ended_; }
  std::optional<DnDCopyRequest>& PendingCopy() { return copy_; }
  std::optional<DnDDropSourceRequest>& PendingSource() { return source_; }

  // Runs the session's loop until done returns true; "what" names the wait in the session's
  // messages.
  void RunUntil(const std::function<bool()>& done, std::string_view what) {
    transfer_.Session().RunUntil(done, what);
  }
  // Runs the pending copy to its end and reports it to the helper; true when clean.
  bool RunPendingCopy() {
    // Precondition: copy_ holds a request. It is moved out and cleared before the copy runs the
    // main thread, so a request the viewer stores during the copy lands in an empty slot.
    DnDCopyRequest request = std::move(*copy_);
    copy_.reset();
    const CopySummary summary =
        transfer_.RunCopy(request.action, std::move(request.items), std::move(request.param));
    // exchange empties the callback before calling it, so the completion is reported at most once,
    // and only when the viewer supplied a callback.
    if (copyCompleted_) std::exchange(copyCompleted_, {})(summary.clean);
    return summary.clean;
  }
  void SourceEnded() {
    // The same one-shot pattern: the end of the drop source is reported at most once.
    if (sourceEnded_) std::exchange(sourceEnded_, {})();
  }

 private:
  CliTransfer& transfer_;
  ThreadDnDTimers timers_;
  TDragDropViewer viewer_;
  // Set by the viewer's end handler; every wait in both commands also stops on it.
  bool ended_ = false;
  std::optional<DnDCopyRequest> copy_;
  std::function<void(bool)> copyCompleted_;
  std::optional<DnDDropSourceRequest> source_;
  std::function<void()> sourceEnded_;
};

class DnDPutCommand final : public Command {
 public:
  std::string_view Name() const override { return "dnd-put"; }
  std::string_view Synopsis() const override { return "ENTRY LOCAL... [OPTIONS]"; }
  std::string_view Summary() const override {
    return "drop local files on the remote screen; the server chooses the folder";
  }
  std::string_view Details() const override {
    return "The LOCAL paths are in one folder. Prints the remote folder the files went to.\n"
           "Exit status 1 when the server did not take the drop or the upload failed.\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    // dnd-put parses only the six file options; --monitor is not among them.
    const CommandArguments parsed(arguments, std::span(kDnDOptions).first(6));
    const std::vector<std::string>& words = parsed.Positionals();
    if (words.size() < 2) throw UsageError("expected " + std::string(Synopsis()));
    std::vector<std::string> locals;
    // Every LOCAL is checked before the logon. symlink_status tests the link itself, so a dangling
    // symlink still counts as existing.
    for (auto word = words.begin() + 1; word != words.end(); ++word) {
      locals.push_back(LocalPath(*word));
      if (!fs::exists(fs::symlink_status(locals.back()))) {
        throw CliError(ExitStatus::kFailed, "\"" + Printable(*word) + "\" does not exist");
      }
    }
    // The logon happens here, after the local checks, so a missing path fails without a
    // connection.
    CliTransfer transfer(context, parsed, words[0]);
    CliDragDrop dnd(transfer);
    TDragDropViewer& viewer = dnd.Viewer();
    std::string folder;
    bool confirmed = false;  // message 3 is on its way
    bool finished = false;   // message 4 came after it
    // The drop message carries the remote folder in Param2. An end message sets finished only when
    // the copy before it was clean, so a failed or missing copy leaves finished false.
    viewer.OnChannelMessage = [&](const TDnDMessage& message) {
      if (message.Code == kDnDDropped) folder = message.Param2;
      if (message.Code == kDnDEnd && confirmed) finished = true;
    };
    // The left button is held through enter and over, and the drop passes an empty key state, so
    // the release happens in the same step as the drop.
    const DnDKeyState held{.left = true};
    // Entering at {0,0} and then going over and dropping at {1,1} gives the viewer a move between
    // the two points.
    if (!viewer.FilesDropEnter(locals, held, {0, 0})) {
      throw CliError(ExitStatus::kFailed, "the drag was not accepted");
    }
    // Waits until the viewer allows mouse moves or the session ends; only the first lets the drag
    // go on.
    dnd.RunUntil([&] { return viewer.AllowMouseMove() || dnd.Ended(); }, "the drag");
    if (dnd.Ended()) throw CliError(ExitStatus::kFailed, "the server did not take the drag");
    viewer.FilesDropOver(held, {1, 1});
    if (!viewer.FilesDropped(locals, {}, {1, 1})) {
      throw CliError(ExitStatus::kFailed, "the drop was not accepted");
    }
    // Waits for the viewer's copy request. If the session ends first, no copy runs and confirmed
    // stays false.
    dnd.RunUntil([&] { return dnd.PendingCopy().has_value() || dnd.Ended(); }, "the drop");
    // confirmed is the copy's clean flag, so only a clean upload lets the later end message count.
    if (dnd.PendingCopy()) confirmed = dnd.RunPendingCopy();
    dnd.RunUntil([&] { return dnd.Ended(); }, "the drop");
    // Two failures are told apart: with no folder, the server never answered the drop; with a
    // folder, the upload or its confirmation failed.
    if (!finished) {
      throw CliError(ExitStatus::kFailed, folder.empty() ? "the server did not take the drop"
                                                         : "the upload to \"" + Printable(folder) +
                                                               "\" did not complete");
    }
    if (context.Json()) {
      context.PrintJson(JsonValue::Object().Set("folder", folder));
    } else {
      context.PrintLine(Printable(folder));
    }
    return ExitStatus::kDone;
  }
};

class DnDGetCommand final : public Command {
 public:
  std::string_view Name() const override { return "dnd-get"; }
  std::string_view Synopsis() const override { return "ENTRY LOCALDIR [--monitor N] [OPTIONS]"; }
  std::string_view Summary() const override {
    return "drag the files the server offers out of the remote screen into LOCALDIR";
  }
  std::string_view Details() const override {
    return "  --monitor N               the remote monitor shown (default: the entry's)\n"
           "Prints the local path of every entry that arrived, one a line (--json: an\n"
           "array). Exit status 1 when nothing is offered within 5 seconds or a copy failed.\n";
  }

  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, kDnDOptions);
    parsed.ExpectPositionals(2, "ENTRY LOCALDIR");
    const std::vector<std::string>& words = parsed.Positionals();
    std::optional<int> monitor;
    // from_chars must consume the whole value, so "2x" and " 2" are rejected. "-1" is the lowest
    // value accepted.
    if (const auto value = parsed.Value("--monitor")) {
      int number = 0;
      const auto [end, error] =
          std::from_chars(value->data(), value->data() + value->size(), number);
      if (error != std::errc() || end != value->data() + value->size() || number < -1) {
        throw UsageError("--monitor is a monitor number (-1: all)");
      }
      monitor = number;
    }
    const std::string localDir = LocalPath(words[1]);
    // is_directory follows symlinks, so a link to a folder is accepted as LOCALDIR.
    if (!fs::is_directory(localDir)) {
      throw CliError(ExitStatus::kFailed, "\"" + Printable(words[1]) + "\" is not a folder");
    }
    CliTransfer transfer(context, parsed, words[0]);
    // The monitor is written into the entry's settings before the helper is built from that entry.
    if (monitor) {
      transfer.Session().Entry()->Edit(
          [&](ConnectionSettings& settings) { settings.FDisplayIndex = *monitor; });
    }
    CliDragDrop dnd(transfer);
    TDragDropViewer& viewer = dnd.Viewer();
    // Starts a drag out of the remote screen; the wait below ends on a drop-source request or on
    // the end of the session.
    viewer.MouseDragOutHandler();
    dnd.RunUntil([&] { return dnd.PendingSource().has_value() || dnd.Ended(); }, "the drag");
    // Reached both when the session ended without an offer and when the wait ended otherwise
    // without one; the message quotes the helper's timer, kOfferPatience.
    if (!dnd.PendingSource()) {
      throw CliError(ExitStatus::kFailed, "nothing was offered (the drag waits " +
                                              std::to_string(kOfferPatience.count() / 1000) +
                                              " seconds)");
    }
    // The drop lands on LOCALDIR itself, as on a file manager's local pane: the files go
    // straight there through the download's guard.
    const DnDDropSourceRequest source = *dnd.PendingSource();
    // The trailing "/" marks the target as a folder.
    DnDCopyRequest download = DnDDownloadRequest(source, localDir + "/");
    // Placing the request in the pending slot lets it take the same path as a copy the viewer asks
    // for.
    dnd.PendingCopy() = download;
    // The drag is ended after the copy whether the copy was clean or not, and the command then
    // waits for the session to end.
    const bool clean = dnd.RunPendingCopy();
    dnd.SourceEnded();
    dnd.RunUntil([&] { return dnd.Ended(); }, "the drag");

    JsonValue paths = JsonValue::Array();
    // Only items that now exist locally are reported. An item that fails to unserialize or to map,
    // or was skipped or failed, is left out without a message; the exit status comes from the
    // copy's clean flag alone.
    for (const std::string& text : download.items) {
      const auto entry = UnserializeFile(text);
      if (!entry) continue;
      const auto local = MapRemoteToLocal(entry->FFileName, download.param[1], localDir + "/");
      if (!local || !fs::exists(fs::symlink_status(*local))) continue;
      if (context.Json()) {
        paths.Append(*local);
      } else {
        context.PrintLine(Printable(*local));
      }
    }
    // In JSON mode the array is printed once at the end, even when it is empty.
    if (context.Json()) context.PrintJson(paths);
    return clean ? ExitStatus::kDone : ExitStatus::kFailed;
  }
};

}  // namespace

std::unique_ptr<Command> MakeDnDPutCommand() {
  return std::make_unique<DnDPutCommand>();
}
std::unique_ptr<Command> MakeDnDGetCommand() {
  return std::make_unique<DnDGetCommand>();
}

// Each factory call makes a new command object, and the registry receives ownership of it.
void AddDnDCommands(CommandRegistry& registry) {
  registry.Add(MakeDnDPutCommand());
  registry.Add(MakeDnDGetCommand());
}

}  // namespace qrv::cli
