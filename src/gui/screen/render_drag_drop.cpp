// Drag and drop between the local desktop and the remote screen window.
#include "gui/screen/render_drag_drop.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

#include "core/addressbook/options_store.h"
#include "core/platform/folders.h"
#include "core/screen/render.h"
#include "gui/app/feature_context.h"
#include "gui/filetransfer/copy_window.h"
#include "gui/filetransfer/remote_drop_source.h"
#include "gui/screen/render_panel.h"

namespace qrv::gui {
namespace {

// The middle button and Meta are not carried into the helper's key state.
DnDKeyState KeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  DnDKeyState keys;
  keys.left = buttons.testFlag(Qt::LeftButton);
  keys.right = buttons.testFlag(Qt::RightButton);
  keys.shift = modifiers.testFlag(Qt::ShiftModifier);
  keys.control = modifiers.testFlag(Qt::ControlModifier);
  keys.alt = modifiers.testFlag(Qt::AltModifier);
  return keys;
}

// These are the same surface bits that ShiftStateOf sets, apart from the middle button, which
// DnDKeyState does not carry.
unsigned ShiftOf(const DnDKeyState& keys) {
  unsigned shift = 0;
  if (keys.shift) shift |= kShiftShift;
  if (keys.alt) shift |= kShiftAlt;
  if (keys.control) shift |= kShiftCtrl;
  if (keys.left) shift |= kShiftLeft;
  if (keys.right) shift |= kShiftRight;
  return shift;
}

// The local files a drag carries; none when it carries no file list.
std::vector<std::string> LocalFilesOf(const QMimeData* data) {
  std::vector<std::string> files;
  // URLs that are not local files are skipped. A drag of only such URLs therefore yields an empty
  // list, which the enter and drop handlers refuse.
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

}  // namespace

// Only timers that are still pending remain in the map. Fired and cancelled ones were already
// removed and handed to deleteLater.
QtDnDTimers::~QtDnDTimers() {
  for (auto& [id, timer] : timers_)
    delete timer;
}

// Ids start at 1 and only increase, so a late Cancel or timeout for a removed id finds nothing and
// does nothing.
IDnDTimers::TimerId QtDnDTimers::After(std::chrono::milliseconds delay, std::function<void()> f) {
  const TimerId id = next_++;
  auto* timer = new QTimer;
  timer->setSingleShot(true);
  // The entry is erased before f runs, so f may call After or Cancel, even on its own id, without
  // touching the running timer. The timer is queued with deleteLater rather than deleted, because
  // this code runs inside its own timeout signal.
  QObject::connect(timer, &QTimer::timeout, timer, [this, id, f = std::move(f)] {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    found->second->deleteLater();
    timers_.erase(found);
    f();
  });
  timers_[id] = timer;
  timer->start(delay);
  return id;
}

void QtDnDTimers::Cancel(TimerId id) {
  const auto found = timers_.find(id);
  if (found == timers_.end()) return;
  // Stopping the timer keeps it from firing before deleteLater takes effect.
  found->second->stop();
  found->second->deleteLater();
  timers_.erase(found);
}

RenderDragDrop::RenderDragDrop(RenderPanel* panel, TRender& render, ConnectionPtr connection,
                               const FeatureContext& context, QWidget* window)
    : QObject(panel),
      panel_(panel),
      render_(render),
      connection_(std::move(connection)),
      context_(context),
      window_(window) {
  // The data folder comes from the options store when the context has one, and otherwise from the
  // platform's default.
  const std::filesystem::path dataFolder =
      context.options ? context.options->DataFolder() : platform::DataFolder();
  viewer_ = std::make_unique<TDragDropViewer>(
      connection_,
      TDragDropViewer::Environment{context.route, context.mainThread, timers_, dataFolder});
  TDragDropViewer& viewer = *viewer_;
  // This is evaluated at every query, so a change to full control or to the connection's DnD
  // setting takes effect on the next drag.
  viewer.OnQueryEnabled = [this](bool& enabled) {
    enabled = connection_->FullControl && !connection_->Settings()->FDisableDnD;
  };
  viewer.OnBeginDragDrop = [this](bool serverToViewer) {
    render_.FIsDragDrop = true;
    render_.FDnDFromServerToViewer = serverToViewer;
  };
  viewer.OnEndDragDrop = [this] { render_.FIsDragDrop = false; };
  // The helper's synthetic mouse events reach the surface as left-button events, with the point
  // passed as it comes.
  viewer.OnDragMouseMove = [this](const DnDKeyState& keys, DnDPoint point) {
    render_.MouseMoveHandler(ShiftOf(keys), point.x, point.y);
  };
  viewer.OnDragMouseDown = [this](const DnDKeyState& keys, DnDPoint point) {
    render_.MouseDownHandler(MouseButton::kLeft, ShiftOf(keys), point.x, point.y);
  };
  viewer.OnDragMouseUp = [this](const DnDKeyState& keys, DnDPoint point) {
    render_.MouseUpHandler(MouseButton::kLeft, ShiftOf(keys), point.x, point.y);
  };
  // The completion callback travels unchanged into the copy window's request, so the copy window
  // reports the result to the helper.
  viewer.OnStartCopy = [this](DnDCopyRequest request, std::function<void(bool)> completed) {
    StartCopyWindow(context_, CopyWindowRequest{connection_,
                                                request.action,
                                                std::move(request.items),
                                                std::move(request.param),
                                                {},
                                                std::move(completed),
                                                window_});
  };
  viewer.OnStartDropSource = [this](DnDDropSourceRequest request, std::function<void()> ended) {
    // The system drag runs its own loop: not inside the channel's delivery.
    QMetaObject::invokeMethod(
        this,
        [this, request = std::move(request), ended = std::move(ended)]() mutable {
          StartDropSource(std::move(request), std::move(ended));
        },
        Qt::QueuedConnection);
  };
  // The destructor replaces this hook with an empty one, because the surface may outlive this
  // object.
  render_.FOnMouseDragOut = [this] { viewer_->MouseDragOutHandler(); };
  // The panel must accept drops for Qt to deliver the drag events, and the event filter routes
  // them to eventFilter.
  panel_->setAcceptDrops(true);
  panel_->installEventFilter(this);
}

RenderDragDrop::~RenderDragDrop() {
  // The surface's hook and drag flag are reset before the helper goes, so the surface never calls
  // into this object afterwards.
  render_.FOnMouseDragOut = [] {};
  render_.FIsDragDrop = false;
  viewer_.reset();  // closes the channel and removes the temporary folders
}

void RenderDragDrop::StartDropSource(DnDDropSourceRequest request, std::function<void()> ended) {
  // StartRemoteDrag may run a nested event loop during which this object is destroyed. The
  // QPointer detects that, so ended is called only while the object still exists.
  QPointer<RenderDragDrop> alive(this);
  StartRemoteDrag(context_, panel_,
                  RemoteDragRequest{connection_,
                                    std::move(request.textForms),
                                    std::move(request.remotePaths),
                                    std::move(request.tempPath),
                                    {},
                                    {},
                                    window_},
                  systemDrag);
  if (alive) ended();
}

bool RenderDragDrop::eventFilter(QObject* watched, QEvent* event) {
  // Only the panel's events are handled; anything else passes through untouched.
  if (watched != panel_) return false;
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* drag = static_cast<QDragEnterEvent*>(event);
      // The drag is accepted, with the action forced to copy, only when it carries local files and
      // the helper agrees at that point.
      const std::vector<std::string> files = LocalFilesOf(drag->mimeData());
      if (!files.empty() && viewer_->FilesDropEnter(
                                files, KeysOf(drag->buttons(), drag->modifiers()),
                                {drag->position().toPoint().x(), drag->position().toPoint().y()})) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      // All four drag events return true, so the panel never handles them itself.
      return true;
    }
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // DragMove does not read the file list again; only the keys and the point go to the helper.
      const QPoint point = drag->position().toPoint();
      if (viewer_->FilesDropOver(KeysOf(drag->buttons(), drag->modifiers()),
                                 {point.x(), point.y()})) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::DragLeave:
      // The helper is told the drag left, so it can end whatever it started on enter.
      viewer_->FilesDropLeave();
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QPoint point = drop->position().toPoint();
      // The drop reads the file list again and passes it to the helper together with the final
      // keys and point.
      const std::vector<std::string> files = LocalFilesOf(drop->mimeData());
      if (!files.empty() && viewer_->FilesDropped(files, KeysOf(drop->buttons(), drop->modifiers()),
                                                  {point.x(), point.y()})) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace qrv::gui
