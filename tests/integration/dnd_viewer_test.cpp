// The drag-and-drop helper of a remote screen window against the server peer on loopback, in
// process: both exchanges end to end, every refusal, the channel's pauses and timer on a
// clock the test advances, and what a misbehaving server cannot make the console do.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/dnd/drag_drop_viewer.h"
#include "core/filetransfer/file_entry.h"
#include "core/lang/language.h"
#include "core/session/session_codes.h"
#include "core/wire/wire_units.h"
#include "server/backend/server_backend.h"
#include "server/dnd/dnd_handler.h"
#include "server/filetransfer/ftp_handler.h"
#include "server/peer_server.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Timers on a clock that moves only when the test says.
class ManualTimers final : public IDnDTimers {
 public:
  // Stores the callback due at now_ + delay under the next id; ids start at 1 and are never
  // reused.
  TimerId After(milliseconds delay, std::function<void()> f) override {
    pending_[next_] = {now_ + delay, std::move(f)};
    return next_++;
  }
  // Erasing an unknown or already-run id does nothing.
  void Cancel(TimerId id) override { pending_.erase(id); }
  // Moves the clock on, running every timer that falls due, in order.
  void Advance(milliseconds step) {
    // Repeatedly picks the earliest pending timer due no later than until, moves now_ to its due
    // time and runs it. A timer that a callback schedules is therefore measured from that time,
    // and it also runs in this call if it falls due within the step. On equal due times the strict
    // < keeps the first in map order, which is the lower id. Example: at 0, with id 1 due at 100
    // and id 2 due at 50, Advance(100) runs id 2 at 50, then id 1 at 100.
    const milliseconds until = now_ + step;
    for (;;) {
      auto due = pending_.end();
      for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->second.due <= until && (due == pending_.end() || it->second.due < due->second.due))
          due = it;
      }
      if (due == pending_.end()) break;
      now_ = due->second.due;
      // The callback is moved out and erased before it runs, so it may cancel its own id or add
      // timers without touching a destroyed entry.
      std::function<void()> f = std::move(due->second.f);
      pending_.erase(due);
      f();
    }
    // The clock ends at until even when no timer fell due.
    now_ = until;
  }
  std::size_t Pending() const { return pending_.size(); }

 private:
  struct Timer {
    milliseconds due;
    std::function<void()> f;
  };
  milliseconds now_{0};
  TimerId next_ = 1;
  std::map<TimerId, Timer> pending_;
};

// The outcomes the server's drag-and-drop sessions logged ("dnd: ...; V1 S5 S2 V3 S4").
class Outcomes {
 public:
  // Server session threads add outcomes while the main thread reads them, hence the mutex. Get
  // returns a copy.
  explicit Outcomes(QueuedMainThread& mainThread) : mainThread_(mainThread) {}
  void Add(std::string outcome) {
    {
      std::scoped_lock lock(mutex_);
      outcomes_.push_back(std::move(outcome));
    }
    mainThread_.Wake();  // a test waiting for the outcome looks again
  }
  std::vector<std::string> Get() const {
    std::scoped_lock lock(mutex_);
    return outcomes_;
  }

 private:
  QueuedMainThread& mainThread_;
  mutable std::mutex mutex_;
  std::vector<std::string> outcomes_;
};

// Wraps a server handler and records its outcome. A std::exception is recorded and returned as its
// what() text instead of being rethrown, so a test can always wait for the session's end.
class RecordingHandler final : public server::ISessionHandler {
 public:
  RecordingHandler(std::unique_ptr<server::ISessionHandler> inner, Outcomes& outcomes)
      : inner_(std::move(inner)), outcomes_(outcomes) {}
  std::string Serve(server::SessionContext& context) override {
    std::string outcome;
    try {
      outcome = inner_->Serve(context);
    } catch (const std::exception& error) {
      outcome = error.what();
    }
    outcomes_.Add(outcome);
    return outcome;
  }

 private:
  std::unique_ptr<server::ISessionHandler> inner_;
  Outcomes& outcomes_;
};

// A server that answers each message code of the console with the messages a test chose.
class ScriptedHandler final : public server::ISessionHandler {
 public:
  // `seen` (optional) gets "V<code>:<param 1>" for every message the console sends.
  explicit ScriptedHandler(std::map<std::int32_t, std::vector<TDnDMessage>> script,
                           Outcomes* seen = nullptr)
      : script_(std::move(script)), seen_(seen) {}
  // Reads the connection line and looks up its key. Each turn sends either a 0 integer, when
  // nothing is queued, or the front scripted message, and then reads the console's turn. A
  // received code appends that code's scripted answers to the queue. The loop's only return is
  // when SendDnDTurn fails. Turns are paced 5 ms apart.
  std::string Serve(server::SessionContext& context) override {
    const SessionKeyHandle key = context.logons.Find(ReceiveLine(context.stream));
    std::vector<TDnDMessage> queue;
    for (;;) {
      if (queue.empty()) {
        SendInteger(context.stream, 0);
      } else {
        if (!SendDnDTurn(context.stream, key, &queue.front())) return "key";
        queue.erase(queue.begin());
      }
      if (const auto received = ReceiveDnDTurn(context.stream, key)) {
        if (seen_) {
          seen_->Add("V" + std::to_string(received->Code) + ":" + std::to_string(received->Param1));
        }
        const auto answer = script_.find(received->Code);
        if (answer != script_.end())
          queue.insert(queue.end(), answer->second.begin(), answer->second.end());
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

 private:
  std::map<std::int32_t, std::vector<TDnDMessage>> script_;
  Outcomes* seen_;
};

// The left button alone, the only key state a local drag is accepted with in these tests; kPoint
// is just a position.
constexpr DnDKeyState kLeft{.left = true};
constexpr DnDPoint kPoint{12, 34};

class DnDViewerTest : public ::testing::Test {
 protected:
  static constexpr const char* kConnectionId = "{6F1D2A3B-0000-4000-8000-0000000000DD}";

  // Display index 1 is what a drag out reports, as "V6:1" in MisbehavingServers. root/offer holds
  // the server's offer, while outside.txt lies outside it. local holds the two files that drops
  // upload.
  DnDViewerTest() {
    EXPECT_TRUE(static_cast<bool>(language_.Switch("English")));
    connection_->Edit([&](ConnectionSettings& settings) {
      settings.PeerHost = "127.0.0.1";
      settings.FDisplayIndex = 1;
    });
    connection_->FConnectionID = kConnectionId;
    connection_->SetSecretKey(key_);
    temp_.Write("root/offer/a.txt", "alpha");
    temp_.Write("root/offer/d/b.txt", "beta");
    temp_.Write("root/outside.txt", "outside");
    temp_.Write("local/l1.txt", "local one");
    temp_.Write("local/l2.txt", "local two");
  }
  // The viewer is destroyed before the main thread it posts to is shut down.
  ~DnDViewerTest() override {
    viewer_.reset();
    mainThread_.ShutDown();
  }

  // Starts the server peer with its drag-and-drop handler (or the scripted one).
  void StartServer(const std::vector<std::string>& faults = {},
                   std::unique_ptr<server::ISessionHandler> dnd = nullptr) {
    // The old viewer is dropped before its server, and a new viewer is made for the new port.
    // Without a scripted handler, the real drag-and-drop handler is used with the shared board_.
    // Either way it is wrapped so its outcome is recorded. File transfer is registered because
    // uploads and downloads use it.
    viewer_.reset();
    server_.reset();
    server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.fileRoot = (temp_.Path() / "root").string();
    // One Windows-style path and one relative path. The drag-out test expects both reported as
    // C:\offer\... paths.
    options.dndOffer = {"C:\\offer\\a.txt", "offer/d"};
    for (const std::string& fault : faults)
      EXPECT_TRUE(options.faults.Add(fault)) << fault;
    server_ = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
    if (!dnd) dnd = std::make_unique<server::DragDropHandler>(board_);
    server_->Register(static_cast<std::int32_t>(SessionCode::kDragAndDrop),
                      std::make_unique<RecordingHandler>(std::move(dnd), outcomes_));
    server_->Register(static_cast<std::int32_t>(SessionCode::kFileTransfer),
                      std::make_unique<server::FileTransferHandler>());
    server_->Logons().Bind(kConnectionId, key_);
    server_->Start();
    connection_->Edit([&](ConnectionSettings& settings) { settings.FPort = server_->Port(); });
    MakeViewer();
  }

  // Every callback only records what the viewer asked for. OnQueryEnabled reads enabled_ when
  // called, so a test can switch drag and drop off between drags.
  void MakeViewer() {
    viewer_ = std::make_unique<TDragDropViewer>(
        connection_, TDragDropViewer::Environment{route_, mainThread_, timers_, Data()});
    viewer_->OnQueryEnabled = [this](bool& enabled) { enabled = enabled_; };
    viewer_->OnBeginDragDrop = [this](bool serverToViewer) {
      events.push_back(serverToViewer ? "begin remote" : "begin local");
    };
    viewer_->OnEndDragDrop = [this] { events.push_back("end"); };
    viewer_->OnDragMouseMove = [this](const DnDKeyState&, DnDPoint p) {
      events.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
    };
    viewer_->OnDragMouseUp = [this](const DnDKeyState& keys, DnDPoint p) {
      events.push_back(std::string(keys.left ? "left " : "") + "up " + std::to_string(p.x) + "," +
                       std::to_string(p.y));
    };
    viewer_->OnChannelMessage = [this](const TDnDMessage& message) {
      codes.push_back(message.Code);
    };
    // The request is recorded even when it fails. With failCopies_ set, completion is reported
    // false at once and no transfer starts.
    viewer_->OnStartCopy = [this](DnDCopyRequest request, std::function<void(bool)> completed) {
      copies.push_back(request);
      if (failCopies_) {
        completed(false);
        return;
      }
      RunCopy(std::move(request), std::move(completed));
    };
    // The drop always ends, whether or not the fetch succeeded.
    viewer_->OnStartDropSource = [this](DnDDropSourceRequest request, std::function<void()> ended) {
      sources.push_back(request);
      // As a drop on a target that takes copies: fetch into the temporary folder, then end.
      RunCopy(DnDDownloadRequest(request, request.tempPath),
              [ended = std::move(ended)](bool) { ended(); });
    };
  }

  // Runs a copy operation on the main thread, reporting its end to `completed`.
  void RunCopy(DnDCopyRequest request, std::function<void(bool)> completed) {
    // The finished callback posts the summary's clean flag to the main thread. Operations stay in
    // operations_ until the fixture ends, so they outlive the copy. Any question asked during the
    // transfer is answered No.
    CopyOperation::Callbacks callbacks;
    callbacks.log = [this](const std::string& text, LogColor) { copyLog.push_back(text); };
    callbacks.finished = [this, completed = std::move(completed)](const CopySummary& summary) {
      mainThread_.Post([completed, clean = summary.clean] { completed(clean); });
    };
    FtpSessionSetup setup{language_.Messages(),
                          mainThread_,
                          {},
                          milliseconds(1000),
                          {},
                          [](const FtpQuestion&) { return ModalResult::kNo; },
                          {}};
    operations_.push_back(
        std::make_unique<CopyOperation>(connection_, request.action, request.items, request.param,
                                        FtpThreadEnvironment{route_, setup}, std::move(callbacks)));
    operations_.back()->Start();
  }

  bool RunUntil(const std::function<bool()>& done) {
    return mainThread_.RunUntil(done, std::chrono::seconds(20));
  }
  // The exchange is taken as ended when "end" is the most recent event.
  bool Ended() const { return !events.empty() && events.back() == "end"; }

  // A local drag that entered the panel and whose channel the server answered with 5.
  void EnterAndWaitForReady(const std::vector<std::string>& files) {
    ASSERT_TRUE(viewer_->FilesDropEnter(files, kLeft, kPoint));
    timers_.Advance(TDragDropViewer::kChannelStartDelay);
    ASSERT_TRUE(RunUntil([&] { return viewer_->AllowMouseMove(); }));
  }

  std::vector<std::string> Locals() const {
    return {(temp_.Path() / "local/l1.txt").string(), (temp_.Path() / "local/l2.txt").string()};
  }
  fs::path Data() const { return temp_.Path() / "data"; }
  fs::path Root() const { return temp_.Path() / "root"; }

  std::vector<std::string> events;
  std::vector<std::int32_t> codes;
  std::vector<DnDCopyRequest> copies;
  std::vector<DnDDropSourceRequest> sources;
  std::vector<std::string> copyLog;
  bool enabled_ = true;
  bool failCopies_ = false;
  testing::TempFolder temp_;
  ManualTimers timers_;
  QueuedMainThread mainThread_;
  Outcomes outcomes_{mainThread_};
  std::unique_ptr<TDragDropViewer> viewer_;

 private:
  Language language_{QUORVANE_SOURCE_DIR};
  SessionKeyHandle key_ = SessionKey::Generate(SessionCipher::kAes256);
  std::shared_ptr<TQRVConnection> connection_ = TQRVConnection::Create(nullptr);
  NoConnections lookup_;
  platform::AnsiCodePage codePage_;
  RouteEnvironment route_{lookup_, codePage_};
  std::shared_ptr<server::DragDropBoard> board_ = std::make_shared<server::DragDropBoard>();
  std::unique_ptr<server::PeerServer> server_;
  std::vector<std::unique_ptr<CopyOperation>> operations_;
};

// The channel opens exactly at kChannelStartDelay, not 1 ms before. The upload names the source
// folder with a trailing "/" and C:\Dropped as its target, and both files land under root/Dropped.
// The server's log must show the console's and server's codes in the order given.
TEST_F(DnDViewerTest, LocalFilesDroppedOnTheRemoteScreenAreUploadedAndConfirmed) {
  StartServer();
  ASSERT_TRUE(viewer_->FilesDropEnter(Locals(), kLeft, kPoint));
  EXPECT_EQ(events, std::vector<std::string>{"begin local"});
  EXPECT_FALSE(viewer_->ChannelOpen()) << "the channel opens after the pause";
  timers_.Advance(TDragDropViewer::kChannelStartDelay - milliseconds(1));
  EXPECT_FALSE(viewer_->ChannelOpen());
  timers_.Advance(milliseconds(1));
  EXPECT_TRUE(viewer_->ChannelOpen());
  ASSERT_TRUE(RunUntil([&] { return viewer_->AllowMouseMove(); }));
  EXPECT_TRUE(viewer_->FilesDropOver(kLeft, {40, 50}));
  EXPECT_TRUE(viewer_->FilesDropped(Locals(), {}, {41, 51}));
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));

  EXPECT_EQ(events,
            (std::vector<std::string>{"begin local", "move 40,50", "left up 41,51", "end"}));
  EXPECT_EQ(codes, (std::vector<std::int32_t>{kDnDReady, kDnDDropped, kDnDEnd}));
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].action, CopyAction::kUpload);
  EXPECT_EQ(copies[0].param,
            (std::vector<std::string>{(temp_.Path() / "local").string() + "/", "C:\\Dropped"}));
  ASSERT_EQ(copies[0].items.size(), 2u);
  EXPECT_EQ(UnserializeFile(copies[0].items[0])->FFileName, Locals()[0]);
  EXPECT_EQ(testing::ReadFileBytes(Root() / "Dropped/l1.txt"), "local one");
  EXPECT_EQ(testing::ReadFileBytes(Root() / "Dropped/l2.txt"), "local two");
  ASSERT_TRUE(RunUntil([&] { return !outcomes_.Get().empty(); }));
  EXPECT_NE(outcomes_.Get()[0].find("V1 S5 S2 V3 S4"), std::string::npos) << outcomes_.Get()[0];
  EXPECT_FALSE(viewer_->Active());
}

// Each case is refused at FilesDropEnter. Advancing past the delay then proves that no channel
// timer was left behind, and no event is raised.
TEST_F(DnDViewerTest, RefusedDrags) {
  StartServer();
  const struct {
    const char* name;
    DnDKeyState keys;
    bool enabled;
    std::vector<std::string> files;
  } cases[] = {
      {"no button", {}, true, Locals()},
      {"the right button too", {.left = true, .right = true}, true, Locals()},
      {"drag and drop off", kLeft, false, Locals()},
      {"no files", kLeft, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    enabled_ = c.enabled;
    EXPECT_FALSE(viewer_->FilesDropEnter(c.files, c.keys, kPoint));
    timers_.Advance(TDragDropViewer::kChannelStartDelay);
    EXPECT_FALSE(viewer_->Active());
    EXPECT_FALSE(viewer_->ChannelOpen());
  }
  EXPECT_TRUE(events.empty());
  enabled_ = true;
  // A drag out is refused while drag and drop is off, too.
  enabled_ = false;
  viewer_->MouseDragOutHandler();
  EXPECT_FALSE(viewer_->Active());
  EXPECT_TRUE(events.empty());
}

// An empty script never answers 5: the server sends 0 on every turn. Moves and drops stay refused
// both during the pause and after the channel opens.
TEST_F(DnDViewerTest, NothingHappensBeforeTheServerIsReady) {
  StartServer(
      {}, std::make_unique<ScriptedHandler>(std::map<std::int32_t, std::vector<TDnDMessage>>{}));
  ASSERT_TRUE(viewer_->FilesDropEnter(Locals(), kLeft, kPoint));
  // During the pause, and on a channel that has not answered with 5: no move, no drop.
  EXPECT_FALSE(viewer_->FilesDropOver(kLeft, kPoint));
  EXPECT_FALSE(viewer_->FilesDropped(Locals(), {}, kPoint));
  timers_.Advance(TDragDropViewer::kChannelStartDelay);
  ASSERT_TRUE(RunUntil([&] { return !outcomes_.Get().empty() || viewer_->ChannelOpen(); }));
  EXPECT_FALSE(viewer_->FilesDropOver(kLeft, kPoint));
  EXPECT_FALSE(viewer_->FilesDropped(Locals(), {}, kPoint));
  EXPECT_EQ(events, std::vector<std::string>{"begin local"});
  // A second drag of the same direction is refused while the first lasts.
  EXPECT_FALSE(viewer_->FilesDropEnter(Locals(), kLeft, kPoint));
  // So is a drag out of the remote screen.
  viewer_->MouseDragOutHandler();
  EXPECT_FALSE(viewer_->ServerToViewer());
  EXPECT_EQ(events, std::vector<std::string>{"begin local"});
}

// Leaving during the pause ends at once and cancels the pending channel timer. Leaving after ready
// closes the channel with no copy, and the viewer then accepts a fresh drag.
TEST_F(DnDViewerTest, LeavingThePanelEndsTheExchange) {
  StartServer();
  // During the pause: the channel never opens.
  ASSERT_TRUE(viewer_->FilesDropEnter(Locals(), kLeft, kPoint));
  viewer_->FilesDropLeave();
  EXPECT_EQ(events, (std::vector<std::string>{"begin local", "end"}));
  timers_.Advance(TDragDropViewer::kChannelStartDelay);
  EXPECT_FALSE(viewer_->ChannelOpen());
  EXPECT_EQ(timers_.Pending(), 0u);

  // With the channel open: it closes, and the exchange ends with it.
  events.clear();
  EnterAndWaitForReady(Locals());
  viewer_->FilesDropLeave();
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_FALSE(viewer_->ChannelOpen());
  EXPECT_TRUE(copies.empty());
  // And a new drag is accepted afterwards.
  EXPECT_TRUE(viewer_->FilesDropEnter(Locals(), kLeft, kPoint));
}

// When the upload fails, the server's log stops after S2 with no V3.
TEST_F(DnDViewerTest, AFailedUploadClosesTheChannelInsteadOfConfirming) {
  StartServer();
  failCopies_ = true;
  EnterAndWaitForReady(Locals());
  ASSERT_TRUE(viewer_->FilesDropped(Locals(), {}, kPoint));
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(copies.size(), 1u);
  ASSERT_TRUE(RunUntil([&] { return !outcomes_.Get().empty(); }));
  const std::string outcome = outcomes_.Get()[0];
  EXPECT_NE(outcome.find("V1 S5 S2"), std::string::npos) << outcome;
  EXPECT_EQ(outcome.find("V3"), std::string::npos) << outcome;
}

// The relative offer entry comes back as C:\offer\d. The temporary folder sits two levels below
// Data()/DnD and receives both the file and the subfolder's contents. Destroying the viewer
// removes that folder.
TEST_F(DnDViewerTest, RemoteFilesDraggedOutAreFetchedIntoATemporaryFolder) {
  StartServer();
  viewer_->MouseDragOutHandler();
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"begin remote", "end"}));
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].remotePaths, (std::vector<std::string>{"C:\\offer\\a.txt", "C:\\offer\\d"}));
  ASSERT_EQ(sources[0].textForms.size(), 2u);
  const fs::path temp = sources[0].tempPath;
  EXPECT_EQ(temp.parent_path().parent_path(), Data() / "DnD");
  EXPECT_EQ(testing::ReadFileBytes(temp / "a.txt"), "alpha");
  EXPECT_EQ(testing::ReadFileBytes(temp / "d/b.txt"), "beta");
  EXPECT_EQ(viewer_->TempPathList(), std::vector<std::string>{sources[0].tempPath});
  ASSERT_TRUE(RunUntil([&] { return !outcomes_.Get().empty(); }));
  EXPECT_NE(outcomes_.Get()[0].find("V6 S7"), std::string::npos) << outcomes_.Get()[0];
  viewer_.reset();  // the window closes
  EXPECT_FALSE(fs::exists(temp));
}

// The empty offer raises kDnDFilesOut but starts no drop source. The exchange stays active, and
// refuses a local drag, until exactly kTerminateChannelInterval has passed. It then ends with no
// timer left.
TEST_F(DnDViewerTest, TheTimerClosesADragOutThatNothingAnswers) {
  StartServer({"dnd:empty"});
  viewer_->MouseDragOutHandler();
  ASSERT_TRUE(RunUntil([&] { return !codes.empty(); }));
  EXPECT_EQ(codes, std::vector<std::int32_t>{kDnDFilesOut});
  EXPECT_TRUE(viewer_->Active()) << "an offer without data starts nothing";
  // A local drag is refused while the remote one lasts.
  EXPECT_FALSE(viewer_->FilesDropEnter(Locals(), kLeft, kPoint));
  timers_.Advance(TDragDropViewer::kTerminateChannelInterval - milliseconds(1));
  EXPECT_TRUE(viewer_->ChannelOpen());
  timers_.Advance(milliseconds(1));
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_TRUE(sources.empty());
  EXPECT_EQ(timers_.Pending(), 0u);
}

// Each case starts a fresh server and viewer. The script maps a code the console sends to the
// messages queued in reply. answers is the number of received codes to wait for; 0 waits for the
// exchange to end by itself.
TEST_F(DnDViewerTest, MisbehavingServers) {
  const struct {
    const char* name;
    std::vector<std::string> faults;
    std::map<std::int32_t, std::vector<TDnDMessage>> script;  // instead of the server peer
    bool dragOut;
    std::size_t answers;  // the messages the console receives before it is left alone
  } cases[] = {
      {"garbage instead of 5", {"dnd:garbage"}, {}, false, 0},
      {"garbage instead of 7", {"dnd:garbage"}, {}, true, 0},
      // An upload request that follows no drop of this exchange: the paths a drag out named
      // must not be uploaded.
      {"2 after a drag out",
       {},
       {{kDnDDragOut,
         {{kDnDFilesOut, 0, "/etc", WriteDnDFileList({"/etc;0;-2;;0;0"})},
          {kDnDDropped, 0, "C:\\loot", {}}}}},
       true,
       2},
      {"2 before the drop",
       {},
       {{kDnDDragEntered, {{kDnDReady, 0, {}, {}}, {kDnDDropped, 0, "C:\\", {}}}}},
       false,
       2},
      {"7 during a local drag",
       {},
       {{kDnDDragEntered,
         {{kDnDFilesOut, 0, "C:\\offer\\a.txt",
           WriteDnDFileList({"C:\\offer\\a.txt;5;-1;;0;0"})}}}},
       false,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    codes.clear();
    sources.clear();
    std::unique_ptr<server::ISessionHandler> scripted;
    Outcomes seen(mainThread_);
    // A script replaces the server peer. Otherwise the real handler runs with the case's faults.
    if (!c.script.empty()) scripted = std::make_unique<ScriptedHandler>(c.script, &seen);
    StartServer(c.faults, std::move(scripted));
    if (c.dragOut) {
      viewer_->MouseDragOutHandler();
    } else {
      ASSERT_TRUE(viewer_->FilesDropEnter(Locals(), kLeft, kPoint));
      timers_.Advance(TDragDropViewer::kChannelStartDelay);
    }
    // Give the server time for its answers, then end the exchange.
    ASSERT_TRUE(RunUntil([&] { return Ended() || (c.answers > 0 && codes.size() >= c.answers); }));
    // An exchange still open is ended the way its direction allows: a drag out by its terminate
    // timer, a local drag by leaving the panel.
    if (!Ended()) {
      if (c.dragOut) {
        timers_.Advance(TDragDropViewer::kTerminateChannelInterval);
      } else {
        viewer_->FilesDropLeave();
      }
    }
    ASSERT_TRUE(RunUntil([&] { return Ended(); }));
    EXPECT_TRUE(copies.empty()) << "no upload";
    if (!c.script.empty()) {
      // What the console said: 6 with the monitor shown (the record's FDisplayIndex), or 1.
      const std::vector<std::string> said = seen.Get();
      ASSERT_FALSE(said.empty());
      // A drag out opens with 6 carrying display index 1; a local drag opens with 1 carrying 0.
      EXPECT_EQ(said.front(), c.dragOut ? "V6:1" : "V1:0");
    }
    // Only the well-formed offer of a drag out starts a drop source.
    EXPECT_EQ(sources.size(), c.dragOut && c.answers > 0 ? 1u : 0u);
  }
  // The C:\loot target named by the hostile 2 must never be created under the server's root.
  EXPECT_FALSE(fs::exists(Root() / "loot"));
}

}  // namespace
}  // namespace qrv
