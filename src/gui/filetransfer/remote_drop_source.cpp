// The drop source of remote files: the copy window runs when the target asks for the files.
#include "gui/filetransfer/remote_drop_source.h"

#include <QDrag>
#include <QEventLoop>
#include <QPointer>
#include <filesystem>
#include <memory>

#include "core/base/log.h"
#include "core/dnd/dnd_temp_folder.h"
#include "core/dnd/drag_drop_viewer.h"
#include "core/filetransfer/remote_path.h"
#include "gui/filetransfer/copy_window.h"

namespace qrv::gui {
namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// The state one fetch shares with the copy window's completion, which may come after the
// drop source has gone (the copy window lives on by itself).
struct FetchState {
  bool done = false;
  bool success = false;
  QPointer<QEventLoop> loop;
};

}  // namespace

RemoteDropMimeData::RemoteDropMimeData(const FeatureContext& features, RemoteDragRequest request)
    : features_(features), request_(std::move(request)) {}

RemoteDropMimeData::~RemoteDropMimeData() = default;

QStringList RemoteDropMimeData::formats() const {
  return {kUriList};
}

bool RemoteDropMimeData::hasFormat(const QString& mimeType) const {
  return mimeType == kUriList;
}

QVariant RemoteDropMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType != kUriList) return {};
  if (!requested_) {
    requested_ = true;
    fetching_ = true;
    urls_ = Fetch();
    fetching_ = false;
  }
  // A request made while the files are still coming gets nothing yet.
  if (fetching_ || urls_.isEmpty()) return {};
  if (type.id() == QMetaType::QByteArray) {
    QByteArray list;
    for (const QUrl& url : urls_)
      list += url.toEncoded() + "\r\n";
    return list;
  }
  QVariantList list;
  for (const QUrl& url : urls_)
    list.append(url);
  return list;
}

QList<QUrl> RemoteDropMimeData::Fetch() const {
  if (request_.textForms.empty() || request_.remotePaths.empty()) return {};
  std::string folder = request_.tempPath;
  bool straight = false;
  if (request_.queryPath) {
    std::string answer = request_.queryPath();
    if (!answer.empty()) {
      folder = std::move(answer);
      straight = true;
    }
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const DnDCopyRequest download =
      DnDDownloadRequest(DnDDropSourceRequest{request_.textForms, request_.remotePaths, folder},
                         WithTrailingDelimiter(folder, kLocalDelimiter));
  CopyWindowRequest window{
      request_.connection, CopyAction::kDownload, download.items, download.param, {}, {},
      request_.owner};
  if (straight) {
    // The files go straight to the console's own folder; the target is offered nothing.
    window.onCompleteOperation = request_.onCompleteOperation;
    StartCopyWindow(features_, std::move(window));
    return {};
  }
  auto state = std::make_shared<FetchState>();
  window.onCompleteOperation = [state](bool success) {
    state->done = true;
    state->success = success;
    if (state->loop) state->loop->quit();
  };
  StartCopyWindow(features_, std::move(window));
  if (!state->done) {
    QEventLoop loop;
    state->loop = &loop;
    loop.exec();  // the copy window and its worker run meanwhile
  }
  if (!state->success) {
    Log(LogLevel::kInfo, "drag and drop: the files were not fetched; nothing is dropped");
    return {};
  }
  QList<QUrl> urls;
  for (const std::string& path : ListFolderEntries(folder))
    urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
  // Should the target have stopped waiting, the files are still here until the window goes.
  Log(LogLevel::kInfo, "drag and drop: the dragged files are in \"" + folder + "\"");
  return urls;
}

Qt::DropAction StartRemoteDrag(const FeatureContext& features, QWidget* source,
                               RemoteDragRequest request, const SystemDragRunner& runner) {
  if (runner) {
    RemoteDropMimeData data(features, std::move(request));
    return runner(source, &data);
  }
  QPointer<QDrag> drag = new QDrag(source);
  drag->setMimeData(new RemoteDropMimeData(features, std::move(request)));
  const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
  if (drag) drag->deleteLater();
  return action;
}

}  // namespace qrv::gui
