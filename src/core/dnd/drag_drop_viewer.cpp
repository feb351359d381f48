// The drag-and-drop helper's exchanges: local files dropped on the remote screen, and remote
// files dragged out of it.
#include "core/dnd/drag_drop_viewer.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "core/base/error.h"
#include "core/base/log.h"
#include "core/filetransfer/file_entry.h"
#include "core/filetransfer/local_files.h"
#include "core/filetransfer/remote_path.h"

namespace qrv {
namespace {

// The folder of a local path, with its trailing delimiter.
std::string LocalFolderOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  const std::size_t last = trimmed.rfind('/');
  return last == std::string::npos ? std::string() : trimmed.substr(0, last + 1);
}

// The folder of a remote path in its own syntax, with its trailing delimiter.
std::string RemoteFolderOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/'))
    trimmed.pop_back();
  const std::size_t last = trimmed.find_last_of("\\/");
  return last == std::string::npos ? std::string() : trimmed.substr(0, last + 1);
}

// The text forms of the entries a drag out really offers: each names one of the remote paths
// and lies directly in the folder of the first, the folder the download reads from. Anything
// else a server slips into the list is left out (and logged), so the download never asks for
// an entry the drag did not show.
std::vector<std::string> OfferedEntries(const std::vector<std::string>& remotePaths,
                                        const std::vector<std::string>& textForms) {
  std::vector<std::string> offered;
  if (remotePaths.empty()) return offered;
  const std::string folderKey = RemotePathKey(RemoteFolderOf(remotePaths.front()));
  std::set<std::string> pathKeys;
  for (const std::string& path : remotePaths)
    pathKeys.insert(RemotePathKey(path));
  for (const std::string& text : textForms) {
    const std::optional<TQRVFile> entry = UnserializeFile(text);
    const bool fits =
        entry && (entry->IsFile() || entry->IsFolder()) &&
        pathKeys.count(RemotePathKey(entry->FFileName)) != 0 &&
        RemotePathKey(RemoteFolderOf(entry->FFileName)) == folderKey &&
        RelativeSegments(entry->FFileName.substr(std::min(entry->FFileName.size(),
                                                          RemoteFolderOf(entry->FFileName).size())))
            .has_value();
    if (fits) {
      offered.push_back(text);
    } else {
      Log(LogLevel::kWarning, "drag and drop: the server offered an entry outside the drag: " +
                                  (entry ? entry->FFileName : text));
    }
  }
  return offered;
}

}  // namespace

TDragDropViewer::TDragDropViewer(std::shared_ptr<TQRVConnection> connection,
                                 Environment environment)
    : FConnection(std::move(connection)),
      environment_(std::move(environment)),
      FTempPathList(environment_.dataFolder) {}

TDragDropViewer::~TDragDropViewer() {
  *alive_ = false;
  environment_.timers.Cancel(FTerminateChannelTimer);
  environment_.timers.Cancel(channelStart_);
  FConnectionThread.reset();  // stops and joins; nothing more is delivered
  FTempPathList.RemoveAll();
}

bool TDragDropViewer::QueryEnabled() {
  bool enabled = false;
  if (OnQueryEnabled) OnQueryEnabled(enabled);
  FEnabled = enabled;
  return enabled;
}

bool TDragDropViewer::FilesDropEnter(const std::vector<std::string>& files, const DnDKeyState& keys,
                                     DnDPoint) {
  if (files.empty()) return false;
  QueryEnabled();
  if (RemoteToLocalActive()) return false;
  if (FActive || FConnectionThread || !keys.left || keys.right || !FEnabled) return false;
  FActive = true;
  FAllowMouseMove = false;
  FDnDServerToViewer = false;
  FFileList.clear();
  if (OnBeginDragDrop) OnBeginDragDrop(false);
  channelStart_ = environment_.timers.After(kChannelStartDelay, [this, alive = alive_] {
    if (!*alive) return;
    channelStart_ = 0;
    OpenChannel();
    FConnectionThread->SendDndMessage(TDnDMessage{kDnDDragEntered, 0, {}, {}});
  });
  return true;
}

bool TDragDropViewer::FilesDropOver(const DnDKeyState& keys, DnDPoint point) {
  if (RemoteToLocalActive()) return false;
  if (!FConnectionThread || !keys.left || keys.right || !FAllowMouseMove || !FEnabled) {
    return false;
  }
  if (OnDragMouseMove) OnDragMouseMove(keys, point);
  return true;
}

void TDragDropViewer::FilesDropLeave() {
  // A drag of remote files that passes over the panel is not this panel's drop: its channel
  // is the drag-out timer's to close.
  if (!FActive || FDnDServerToViewer) return;
  if (channelStart_ != 0) {
    environment_.timers.Cancel(channelStart_);
    channelStart_ = 0;
    EndExchange();
    return;
  }
  CloseChannel();
}

bool TDragDropViewer::FilesDropped(const std::vector<std::string>& files, const DnDKeyState& keys,
                                   DnDPoint point) {
  if (!FEnabled || !FAllowMouseMove) return false;
  if (RemoteToLocalActive() || !FActive || !FConnectionThread || files.empty()) return false;
  FFileList = files;
  DnDKeyState released = keys;
  released.left = true;  // the button whose release the remote desktop is to see
  released.right = false;
  if (OnDragMouseUp) OnDragMouseUp(released, point);
  return true;
}

void TDragDropViewer::MouseDragOutHandler() {
  if (!QueryEnabled()) return;
  if (FActive && !FDnDServerToViewer) return;
  const bool began = !FActive;
  FActive = true;
  FDnDServerToViewer = true;
  if (began && OnBeginDragDrop) OnBeginDragDrop(true);
  if (FDropSourceRunning) return;
  if (!FConnectionThread) OpenChannel();
  const int monitor = FConnection->Settings()->FDisplayIndex;
  FConnectionThread->SendDndMessage(TDnDMessage{kDnDDragOut, monitor, {}, {}});
  ScheduleTerminateTimer();
}

void TDragDropViewer::ScheduleTerminateTimer() {
  environment_.timers.Cancel(FTerminateChannelTimer);
  FTerminateChannelTimer =
      environment_.timers.After(kTerminateChannelInterval, [this, alive = alive_] {
        if (!*alive) return;
        FTerminateChannelTimer = 0;
        if (!RemoteToLocalActive()) return;
        CloseChannel();
        ScheduleTerminateTimer();  // the timer ticks on while the exchange lasts
      });
}

void TDragDropViewer::OpenChannel() {
  FConnectionThread = std::make_unique<TDnDViewerConnectionThread>(FConnection, environment_.route,
                                                                   environment_.mainThread);
  FConnectionThread->SetOnMessage([this](const TDnDMessage& message) { HandleMessage(message); });
  FConnectionThread->SetOnTerminate([this] { ChannelEnded(); });
  FConnectionThread->Start();
}

void TDragDropViewer::CloseChannel() {
  if (FConnectionThread) FConnectionThread->Stop();
}

void TDragDropViewer::ChannelEnded() {
  // The thread has ended; its object goes at the end of this call (the handler running now
  // is a copy).
  const std::unique_ptr<TDnDViewerConnectionThread> ended = std::move(FConnectionThread);
  if (RemoteToLocalActive() && FDropSourceRunning) return;  // ends with the drop source
  if (FActive) EndExchange();
}

void TDragDropViewer::EndExchange() {
  environment_.timers.Cancel(FTerminateChannelTimer);
  FTerminateChannelTimer = 0;
  FActive = false;
  FAllowMouseMove = false;
  FFileList.clear();
  if (OnEndDragDrop) OnEndDragDrop();
}

void TDragDropViewer::HandleMessage(const TDnDMessage& message) {
  if (OnChannelMessage) OnChannelMessage(message);
  switch (message.Code) {
    case kDnDDropped:
      // Only the files of this exchange's own drop are uploaded, once: a server cannot make
      // the console send local paths it named itself (those of a drag out) or send them twice.
      if (FActive && !FDnDServerToViewer && !FFileList.empty() && !uploadRunning_) {
        StartUpload(message.Param2);
      }
      break;
    case kDnDEnd:
      CloseChannel();
      break;
    case kDnDReady:
      FAllowMouseMove = true;
      break;
    case kDnDFilesOut:
      if (RemoteToLocalActive() && !message.Data.empty() && !FDropSourceRunning) {
        StartDropSource(message);
      }
      break;
    default:
      break;
  }
}

void TDragDropViewer::StartUpload(const std::string& remoteFolder) {
  const std::vector<std::string> dropped = std::exchange(FFileList, {});
  DnDCopyRequest request;
  request.action = CopyAction::kUpload;
  for (const std::string& path : dropped) {
    TQRVFile entry;
    if (LoadFileInfo(path, entry)) request.items.push_back(SerializeFile(entry));
  }
  request.param = {LocalFolderOf(dropped.front()), remoteFolder};
  if (request.items.empty() || remoteFolder.empty() || !OnStartCopy) {
    Log(LogLevel::kInfo, "drag and drop: nothing to upload");
    CloseChannel();
    return;
  }
  uploadRunning_ = true;
  TDnDViewerConnectionThread* channel = FConnectionThread.get();
  OnStartCopy(std::move(request), [this, alive = alive_, channel](bool success) {
    if (!*alive) return;
    uploadRunning_ = false;
    // The confirmation belongs to the channel the drop was made on.
    if (!FConnectionThread || FConnectionThread.get() != channel) return;
    if (success) {
      FConnectionThread->SendDndMessage(TDnDMessage{kDnDUploadDone, 0, {}, {}});
    } else {
      CloseChannel();
    }
  });
}

void TDragDropViewer::StartDropSource(const TDnDMessage& message) {
  const std::optional<std::vector<std::string>> textForms = ReadDnDFileList(message.Data);
  if (!textForms) {
    Log(LogLevel::kWarning, "drag and drop: the server's list of dragged files is too long");
    CloseChannel();
    return;
  }
  try {
    FTempPath = FTempPathList.Make();
  } catch (const Error& error) {
    Log(LogLevel::kWarning, std::string("drag and drop: ") + error.what());
    CloseChannel();
    return;
  }
  FFileList = SplitDnDLines(message.Param2);
  const std::vector<std::string> offered = OfferedEntries(FFileList, *textForms);
  if (FFileList.empty() || offered.empty() || !OnStartDropSource) return;
  FDropSourceRunning = true;
  OnStartDropSource(DnDDropSourceRequest{offered, FFileList, FTempPath}, [this, alive = alive_] {
    if (*alive) DropSourceEnded();
  });
}

void TDragDropViewer::DropSourceEnded() {
  FDropSourceRunning = false;
  if (!RemoteToLocalActive()) return;
  if (FConnectionThread) {
    CloseChannel();  // the exchange ends with the channel
  } else {
    EndExchange();
  }
}

DnDCopyRequest DnDDownloadRequest(const DnDDropSourceRequest& source,
                                  const std::string& localFolder) {
  DnDCopyRequest request;
  request.action = CopyAction::kDownload;
  request.items = source.textForms;
  const std::string remoteFolder =
      source.remotePaths.empty() ? std::string() : RemoteFolderOf(source.remotePaths.front());
  request.param = {localFolder, remoteFolder};
  return request;
}

}  // namespace qrv
