// Remote files offered to a local drop target: the drag out of a remote screen window and out
// of the file manager's remote pane. The files are fetched only when the target asks for them
// (when the user drops), through a copy window, into a temporary folder that the target then
// copies from; or, when the drop lands on a folder of the console's own (the file manager's
// local pane), straight into that folder.
#pragma once

#include <QList>
#include <QMimeData>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "core/addressbook/connection.h"

class QWidget;

namespace qrv::gui {

struct FeatureContext;

struct RemoteDragRequest {
  ConnectionPtr connection;
  // The text forms of the dragged remote entries and their remote paths (all in one folder).
  std::vector<std::string> textForms;
  std::vector<std::string> remotePaths;
  // A new temporary folder, with its trailing delimiter (DnDTempFolders::Make); its owner
  // removes it later.
  std::string tempPath;
  // OnQueryPath, optional: asked when the target asks for the files. A folder answered
  // replaces the temporary folder: the files are downloaded straight there and the target is
  // offered nothing (the drop is cancelled).
  std::function<std::string()> queryPath;
  // OnFTPCompleteOperation, optional: the end of such a straight download (main thread).
  std::function<void(bool success)> onCompleteOperation;
  // The copy window is centred on it; null: on the screen.
  QWidget* owner = nullptr;
};

// Offers "text/uri-list" and produces it only when asked. The first request runs the copy
// window and waits for it in a local event loop (windows keep working); the answer is the
// file URLs of the temporary folder's entries, or nothing when the copy failed, brought
// nothing or went to queryPath's folder. Later requests get the same answer. The folder's
// place is logged, so files whose target stopped waiting can still be found there.
// Main thread only; the context and the connection must outlive it.
class RemoteDropMimeData final : public QMimeData {
  Q_OBJECT

 public:
  RemoteDropMimeData(const FeatureContext& features, RemoteDragRequest request);
  ~RemoteDropMimeData() override;

  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;
  // Whether the files were asked for (and so fetched or being fetched).
  bool Requested() const noexcept { return requested_; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  QList<QUrl> Fetch() const;

  const FeatureContext& features_;
  RemoteDragRequest request_;
  mutable bool requested_ = false;
  mutable bool fetching_ = false;
  mutable QList<QUrl> urls_;
};

// Runs a system drag of the data from the source with the copy action only and returns the
// action the target took. The default is QDrag::exec; a platform without a system drag (the
// offscreen one) puts its own here, which asks the data as a target would.
using SystemDragRunner = std::function<Qt::DropAction(QWidget* source, QMimeData* data)>;

// Starts the system drag of the request from `source` with the copy action only, and returns
// once it is over: Qt::CopyAction when a target took the files, Qt::IgnoreAction otherwise.
Qt::DropAction StartRemoteDrag(const FeatureContext& features, QWidget* source,
                               RemoteDragRequest request, const SystemDragRunner& runner = {});

}  // namespace qrv::gui
