// The progress window of one copy, move or delete (TfmFTPCopyFile): it runs a CopyOperation,
// shows its progress and coloured log, asks before cancelling, and tells the file manager
// that started it which folders changed. The file manager, the remote screen window's drag
// and drop and the file manager's drags open it through StartCopyWindow.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/filetransfer/copy_operation.h"

namespace qrv::gui {

struct FeatureContext;

// A window the copy window reports changed folders to (the file manager): found among the
// open feature windows by its identity.
class ICopyReportTarget {
 public:
  virtual ~ICopyReportTarget() = default;
  virtual std::string FormUID() const = 0;
  // The operation that touched these folders has ended; an empty path: that side was not
  // touched.
  virtual void ExternalUpdateItems(const std::string& localPath, const std::string& remotePath) = 0;
};

struct CopyWindowRequest {
  ConnectionPtr connection;
  CopyAction action = CopyAction::kDownload;
  // Text forms of the selected entries.
  std::vector<std::string> items;
  // [local folder, remote folder] for copies and moves, [remote folder] for a remote delete,
  // [local folder] for a local one.
  std::vector<std::string> param;
  // The identity of the file manager that started it; empty when started by a drop.
  std::string ftpFormUid;
  // OnCompleteOperation: after each worker of the window ends, on the main thread.
  std::function<void(bool success)> onCompleteOperation;
  // The window is centred on it; null: on the screen.
  QWidget* owner = nullptr;
};

class TfmFTPCopyFile;

// Makes and shows a copy window (main thread); it deletes itself when it closes. The context
// outlives it.
TfmFTPCopyFile* StartCopyWindow(const FeatureContext& features, CopyWindowRequest request);

}  // namespace qrv::gui
