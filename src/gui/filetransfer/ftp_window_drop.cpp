// The file manager's drag and drop: between its panes (a copy in that direction), out of the
// local pane as file URLs, and from other programs onto either pane.
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <filesystem>

#include "core/base/error.h"
#include "core/dnd/dnd_temp_folder.h"
#include "core/filetransfer/ftp_codec.h"
#include "core/filetransfer/local_files.h"
#include "core/filetransfer/remote_path.h"
#include "gui/filetransfer/ftp_window.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

namespace fs = std::filesystem;

// Marks a drag between the panes of a file manager: "<FormUID>\n<local|remote>".
const QString kPaneFormat = QStringLiteral("application/x-quorvane-ftp-pane");

bool InFolder(const FtpPane& pane) {
  return !pane.path.empty() && pane.path != kComputerPath;
}

enum class Overwrite { kAsk, kAll, kCancel };

// Puts a copy of the file (or of the link itself) at target: written under a temporary name
// beside it first and renamed over it, so an existing target is replaced only by a whole copy.
bool CopyOne(const fs::path& source, const fs::path& target, bool link) {
  std::error_code error;
  const fs::path temporary =
      target.parent_path() / (".quorvane-drop-" + target.filename().string());
  fs::remove(temporary, error);
  if (link) {
    fs::copy_symlink(source, temporary, error);
  } else {
    fs::copy_file(source, temporary, error);
  }
  if (!error) fs::rename(temporary, target, error);
  if (!error) return true;
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return false;
}

// Copies a dropped file or folder into the target folder; links are copied as links, never
// followed. What cannot be copied is added to failed. False when the user cancelled.
bool CopyDropped(const fs::path& source, const fs::path& target, Overwrite& overwrite,
                 const std::function<QMessageBox::StandardButton(const QString&)>& ask,
                 QStringList& failed) {
  const auto fail = [&] { failed.append(QString::fromStdString(source.string())); };
  std::error_code error;
  const fs::file_status status = fs::symlink_status(source, error);
  if (error) {
    fail();
    return true;
  }
  const fs::file_status existing = fs::symlink_status(target, error);
  if (fs::is_directory(status)) {
    if (fs::exists(existing) && !fs::is_directory(existing)) {
      fail();
      return true;
    }
    fs::create_directories(target, error);
    if (error) {
      fail();
      return true;
    }
    fs::directory_iterator it(source, error);
    if (error) fail();
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
      if (!CopyDropped(it->path(), target / it->path().filename(), overwrite, ask, failed))
        return false;
    }
    return true;
  }
  if (!fs::is_symlink(status) && !fs::is_regular_file(status)) {
    fail();  // devices, pipes and sockets are not copied
    return true;
  }
  if (fs::exists(existing)) {
    if (fs::is_directory(existing)) {
      fail();
      return true;
    }
    if (overwrite == Overwrite::kAsk) {
      switch (ask(QString::fromStdString(target.string()))) {
        case QMessageBox::YesToAll:
          overwrite = Overwrite::kAll;
          break;
        case QMessageBox::Yes:
          break;
        case QMessageBox::No:
          return true;
        default:
          return false;
      }
    }
  }
  if (!CopyOne(source, target, fs::is_symlink(status))) fail();
  return true;
}

}  // namespace

void FileListView::startDrag(Qt::DropActions supportedActions) {
  if (onStartDrag && onStartDrag()) return;
  QTreeView::startDrag(supportedActions & Qt::CopyAction);
}

void FileListView::dragLeaveEvent(QDragLeaveEvent* event) {
  if (onDragLeave) onDragLeave();
  QTreeView::dragLeaveEvent(event);
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
  if (onDragEnter && onDragEnter(event->mimeData())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
  if (onDragEnter && onDragEnter(event->mimeData())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void FileListView::dropEvent(QDropEvent* event) {
  if (!onDragEnter || !onDragEnter(event->mimeData())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (onDrop) onDrop(event->mimeData());
}

void TfmFTP::SetUpDragAndDrop(FtpPane& pane) {
  FtpPane* p = &pane;
  pane.model->onMimeData = [this, p](const std::vector<int>& rows) { return DragData(*p, rows); };
  pane.list->onDragEnter = [this, p](const QMimeData* mime) { return AcceptsDrop(*p, mime); };
  pane.list->onDrop = [this, p](const QMimeData* mime) { Drop(*p, mime); };
  if (pane.remote) {
    pane.list->onStartDrag = [this] {
      StartRemoteDragOut();
      return true;
    };
  } else {
    // While the local selection is dragged out, it is not taken back by its own pane.
    pane.list->onStartDrag = [this] {
      FStartInputLocalDND = true;
      QTreeView* list = local_.list;
      QMimeData* mime = local_.model->mimeData(list->selectionModel()->selectedIndexes());
      if (mime != nullptr) {
        QPointer<QDrag> drag = new QDrag(list);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        if (drag) drag->deleteLater();
      }
      FStartInputLocalDND = false;
      return true;
    };
    pane.list->onDragLeave = [this] { FDnDMouseOverLocal = false; };
  }
}

void TfmFTP::StartRemoteDragOut() {
  // One drag at a time, of files and folders of a remote folder.
  if (FStartInputRemoteDND || !InFolder(remote_) || remote_.locked) return;
  RemoteDragRequest request;
  for (const int row : SelectedRows(remote_)) {
    const TQRVFile& entry = remote_.model->EntryAt(row);
    if (!entry.IsFile() && !entry.IsFolder()) continue;
    request.textForms.push_back(SerializeFile(entry));
    request.remotePaths.push_back(entry.FFileName);
  }
  if (request.textForms.empty()) return;
  try {
    request.tempPath = FTempPathList->Make();
  } catch (const Error& failure) {
    ShowWarning(QString::fromStdString(failure.what()), Text("error"), "dlgFtpError");
    return;
  }
  request.connection = FConnection;
  // Dropped on this window's local pane, the files go straight into its folder.
  request.queryPath = [this]() { return FDnDMouseOverLocal ? local_.path : std::string(); };
  request.onCompleteOperation = [this](bool) { UpdateLocal(); };
  request.owner = this;
  FStartInputRemoteDND = true;
  QPointer<TfmFTP> alive(this);
  StartRemoteDrag(context_, remote_.list, std::move(request), systemDrag_);
  if (alive) FStartInputRemoteDND = false;
}

QMimeData* TfmFTP::DragData(FtpPane& pane, const std::vector<int>& rows) {
  if (!InFolder(pane)) return nullptr;
  QList<QUrl> urls;
  for (const int row : rows) {
    const TQRVFile& entry = pane.model->EntryAt(row);
    if (entry.IsFile() || entry.IsFolder())
      urls.append(QUrl::fromLocalFile(QString::fromStdString(entry.FFileName)));
  }
  if (urls.isEmpty()) return nullptr;
  auto* mime = new QMimeData;
  const QString side = pane.remote ? QStringLiteral("remote") : QStringLiteral("local");
  mime->setData(kPaneFormat,
                (QString::fromStdString(FFormUID) + QLatin1Char('\n') + side).toUtf8());
  // Only local files can be offered to other programs.
  if (!pane.remote) mime->setUrls(urls);
  return mime;
}

bool TfmFTP::AcceptsDrop(FtpPane& pane, const QMimeData* mime) const {
  if (mime == nullptr || !InFolder(pane)) return false;
  // Remote files on offer (asking for their URLs would fetch them): the local pane only.
  if (qobject_cast<const RemoteDropMimeData*>(mime) != nullptr) return !pane.remote;
  if (mime->hasFormat(kPaneFormat)) {
    const QStringList mark = QString::fromUtf8(mime->data(kPaneFormat)).split(QLatin1Char('\n'));
    // From the other pane of this window, with both sides in folders.
    return mark.size() == 2 && mark[0].toStdString() == FFormUID &&
           (mark[1] == QLatin1String("remote")) != pane.remote && InFolder(local_) &&
           InFolder(remote_);
  }
  if (!mime->hasUrls()) return false;
  if (!pane.remote && FStartInputLocalDND) return false;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return true;
  return false;
}

void TfmFTP::Drop(FtpPane& pane, const QMimeData* mime) {
  if (FStartInputRemoteDND && !pane.remote &&
      qobject_cast<const RemoteDropMimeData*>(mime) != nullptr) {
    // Our own remote selection: asked for here, it is downloaded straight into the local
    // folder (the pane refreshes when that ends) and offers nothing to copy.
    FDnDMouseOverLocal = true;
    const QList<QUrl> offered = mime->urls();
    FDnDMouseOverLocal = false;
    if (offered.isEmpty()) return;
  }
  if (mime->hasFormat(kPaneFormat)) {
    // A drag between the panes copies toward the pane it was dropped on.
    FtpPane& source = pane.remote ? local_ : remote_;
    std::vector<std::string> items;
    if (!GetSerializedItemList(source, items)) return;
    StartCopy(pane.remote ? CopyAction::kUpload : CopyAction::kDownload, std::move(items),
              {local_.path, remote_.path});
    return;
  }
  QStringList paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  if (paths.isEmpty()) return;
  if (pane.remote) {
    DropOnRemote(paths);
  } else {
    DropOnLocal(paths);
  }
}

void TfmFTP::DropOnLocal(const QStringList& paths) {
  const fs::path folder = local_.path;
  Overwrite overwrite = Overwrite::kAsk;
  QStringList failed;
  const auto ask = [this](const QString& target) {
    QMessageBox box(
        QMessageBox::Question, windowTitle(),
        context_.language.Format("ftp_main_replace_file", target),
        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("dlgFtpReplace"));
    return static_cast<QMessageBox::StandardButton>(box.exec());
  };
  for (const QString& path : paths) {
    fs::path source = path.toStdString();
    while (source.has_filename() == false && source.has_parent_path() &&
           source != source.root_path())
      source = source.parent_path();
    const fs::path target = folder / source.filename();
    // Nothing is copied onto itself or into itself.
    std::error_code error;
    const fs::path sourceCanonical = fs::weakly_canonical(source, error);
    const fs::path targetCanonical = fs::weakly_canonical(target, error);
    if (sourceCanonical == targetCanonical) continue;
    const std::string prefix = sourceCanonical.string() + "/";
    if (targetCanonical.string().rfind(prefix, 0) == 0) continue;
    if (!CopyDropped(source, target, overwrite, ask, failed)) break;
  }
  UpdateLocal();
  if (!failed.isEmpty()) {
    ShowWarning(
        Text("ftp_main_drop_copy_failed") + QLatin1Char('\n') + failed.join(QLatin1Char('\n')),
        Text("error"), "dlgFtpError");
  }
}

void TfmFTP::DropOnRemote(const QStringList& paths) {
  std::vector<std::string> items;
  for (const QString& path : paths) {
    std::string local = path.toStdString();
    while (local.size() > 1 && local.back() == kLocalDelimiter)
      local.pop_back();
    TQRVFile entry;
    if (LoadFileInfo(local, entry)) items.push_back(SerializeFile(entry));
  }
  if (items.empty()) return;
  std::string first = paths.front().toStdString();
  while (first.size() > 1 && first.back() == kLocalDelimiter)
    first.pop_back();
  const std::string folder = first.substr(0, first.rfind(kLocalDelimiter) + 1);
  StartCopy(CopyAction::kUpload, std::move(items), {folder, remote_.path});
}

}  // namespace qrv::gui
