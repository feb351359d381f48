// The remote screen window's drag and drop: the panel takes drops of local files and feeds
// the drag's decision points to the helper (TDragDropViewer), the surface's drag out starts a
// drag of remote files, and the copies open copy windows. The helper's temporary folders go
// with this object.
#pragma once

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>

#include "core/addressbook/connection.h"
#include "core/dnd/drag_drop_viewer.h"
#include "gui/filetransfer/remote_drop_source.h"

namespace qrv {
class TRender;
}

namespace qrv::gui {

struct FeatureContext;
class RenderPanel;

// The helper's timers on the Qt event loop.
class QtDnDTimers final : public IDnDTimers {
 public:
  ~QtDnDTimers() override;
  TimerId After(std::chrono::milliseconds delay, std::function<void()> f) override;
  void Cancel(TimerId id) override;

 private:
  TimerId next_ = 1;
  std::map<TimerId, QTimer*> timers_;
};

class RenderDragDrop final : public QObject {
  Q_OBJECT

 public:
  // The panel, the surface, the window and the context must outlive this object.
  RenderDragDrop(RenderPanel* panel, TRender& render, ConnectionPtr connection,
                 const FeatureContext& context, QWidget* window);
  ~RenderDragDrop() override;

  TDragDropViewer& Viewer() { return *viewer_; }

  // How the drag of remote files runs (empty: the system drag).
  SystemDragRunner systemDrag;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartDropSource(DnDDropSourceRequest request, std::function<void()> ended);

  RenderPanel* panel_;
  TRender& render_;
  ConnectionPtr connection_;
  const FeatureContext& context_;
  QWidget* window_;
  QtDnDTimers timers_;
  std::unique_ptr<TDragDropViewer> viewer_;
};

}  // namespace qrv::gui
