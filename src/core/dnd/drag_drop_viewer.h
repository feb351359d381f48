// TDragDropViewer: the drag-and-drop helper of one remote screen window, without widgets.
// The window feeds it the decision points of the platform's drag and drop (enter, over,
// leave, drop on its screen panel, and the pointer leaving the panel with the left button
// held); the helper runs the channel to the server, raises the mouse events the server needs
// to see, and starts the copies through callbacks (the GUI opens a copy window, the
// command-line client and the tests run a CopyOperation).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/dnd/dnd_connection_thread.h"
#include "core/dnd/dnd_temp_folder.h"
#include "core/dnd/dnd_timer.h"
#include "core/filetransfer/copy_operation.h"

namespace qrv {

// The buttons and modifier keys of a drag event.
struct DnDKeyState {
  bool left = false;
  bool right = false;
  bool shift = false;
  bool control = false;
  bool alt = false;
};

// A point in the screen panel's coordinates.
struct DnDPoint {
  int x = 0;
  int y = 0;
};

// A copy the helper asks for: action kUpload with param [local folder, remote folder] or
// kDownload with param [local folder, remote folder]; items are text forms of entries.
struct DnDCopyRequest {
  CopyAction action = CopyAction::kUpload;
  std::vector<std::string> items;
  std::vector<std::string> param;
};

// A local drag of remote files to start (the drop source): the text forms of the dragged
// entries, their remote paths and the temporary folder to fetch them into.
struct DnDDropSourceRequest {
  std::vector<std::string> textForms;
  std::vector<std::string> remotePaths;
  std::string tempPath;
};

// The download a drop source runs for a drag out: the dragged entries' text forms into
// localFolder, read from the folder of the first remote path.
DnDCopyRequest DnDDownloadRequest(const DnDDropSourceRequest& source,
                                  const std::string& localFolder);

// Threads: everything runs on the main thread (the environment's IMainThread); the channel
// thread delivers there. No callback is raised once the helper is destroyed.
class TDragDropViewer {
 public:
  struct Environment {
    const RouteEnvironment& route;
    IMainThread& mainThread;
    IDnDTimers& timers;
    std::filesystem::path dataFolder;  // temporary folders go below it
  };

  // The 200 ms pause between accepting a local drag and opening the channel, and the period
  // of the timer that closes the channel of a drag out of the remote screen.
  static constexpr std::chrono::milliseconds kChannelStartDelay{200};
  static constexpr std::chrono::milliseconds kTerminateChannelInterval{5000};

  using MouseEvent = std::function<void(const DnDKeyState& keys, DnDPoint point)>;
  // Runs a copy; calls `completed` on the main thread when it has finished.
  using CopyStarter =
      std::function<void(DnDCopyRequest request, std::function<void(bool success)> completed)>;
  // Starts the local drag of remote files; calls `ended` on the main thread when it is over.
  using DropSourceStarter =
      std::function<void(DnDDropSourceRequest request, std::function<void()> ended)>;

  TDragDropViewer(std::shared_ptr<TQRVConnection> connection, Environment environment);
  // Closes the channel and deletes every temporary folder made, with its contents.
  ~TDragDropViewer();

  TDragDropViewer(const TDragDropViewer&) = delete;
  TDragDropViewer& operator=(const TDragDropViewer&) = delete;

  // --- Events (set before the first drag).
  std::function<void(bool serverToViewer)> OnBeginDragDrop;
  std::function<void()> OnEndDragDrop;
  std::function<void(bool& enabled)> OnQueryEnabled;  // enabled starts false
  MouseEvent OnDragMouseMove;
  MouseEvent OnDragMouseDown;  // not raised by the exchanges
  MouseEvent OnDragMouseUp;
  CopyStarter OnStartCopy;
  DropSourceStarter OnStartDropSource;
  // Every message the channel received, before the helper acts on it (logs, the CLI).
  std::function<void(const TDnDMessage& message)> OnChannelMessage;

  // --- The drop target on the screen panel. Each answers whether the drag may copy here.
  // A drag without files never reaches them.
  bool FilesDropEnter(const std::vector<std::string>& files, const DnDKeyState& keys,
                      DnDPoint point);
  bool FilesDropOver(const DnDKeyState& keys, DnDPoint point);
  void FilesDropLeave();
  bool FilesDropped(const std::vector<std::string>& files, const DnDKeyState& keys, DnDPoint point);

  // The render surface's drag-out event: the pointer left the panel with the left button held.
  void MouseDragOutHandler();

  bool Active() const noexcept { return FActive; }
  bool ServerToViewer() const noexcept { return FDnDServerToViewer; }
  bool ChannelOpen() const noexcept { return FConnectionThread != nullptr; }
  bool AllowMouseMove() const noexcept { return FAllowMouseMove; }
  bool DropSourceRunning() const noexcept { return FDropSourceRunning; }
  const std::vector<std::string>& TempPathList() const noexcept { return FTempPathList.Folders(); }

 private:
  bool QueryEnabled();
  bool RemoteToLocalActive() const noexcept { return FActive && FDnDServerToViewer; }
  void OpenChannel();
  void CloseChannel();
  void ChannelEnded();
  void EndExchange();
  void HandleMessage(const TDnDMessage& message);
  void StartUpload(const std::string& remoteFolder);
  void StartDropSource(const TDnDMessage& message);
  void DropSourceEnded();
  void ScheduleTerminateTimer();

  std::shared_ptr<TQRVConnection> FConnection;
  Environment environment_;
  bool FActive = false;
  bool FEnabled = false;
  bool FAllowMouseMove = false;
  bool FDnDServerToViewer = false;
  bool FDropSourceRunning = false;  // FViewerDropSourceThread
  bool uploadRunning_ = false;
  std::vector<std::string> FFileList;
  std::string FTempPath;
  DnDTempFolders FTempPathList;
  IDnDTimers::TimerId FTerminateChannelTimer = 0;
  IDnDTimers::TimerId channelStart_ = 0;  // the pending start after an accepted enter
  std::unique_ptr<TDnDViewerConnectionThread> FConnectionThread;
  // Cleared by the destructor: completions of copies and drop sources still to come, and
  // timers, then find the helper gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qrv
