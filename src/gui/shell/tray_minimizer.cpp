// Feature windows minimised to the tray.
#include "gui/shell/tray_minimizer.h"

#include <QEvent>
#include <QMetaObject>

namespace qrv::gui {

TrayMinimizer::TrayMinimizer(QWidget& window, ITrayWindowList* list)
    : QObject(&window), window_(window), list_(list) {
  setObjectName(QStringLiteral("trayMinimizer"));
  window_.installEventFilter(this);
}

void TrayMinimizer::WindowClosed() {
  if (closed_) return;
  closed_ = true;
  if (list_ != nullptr) list_->RemoveWindow(&window_);
}

bool TrayMinimizer::InTray() const {
  return !closed_ && window_.isMinimized() && window_.isHidden();
}

bool TrayMinimizer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::WindowStateChange && window_.isMinimized())
    OnMinimized();
  return QObject::eventFilter(watched, event);
}

void TrayMinimizer::OnMinimized() {
  // Without a tray to come back from, a hidden window could not be reached again.
  if (closed_ || list_ == nullptr || !list_->TakesWindows()) return;
  list_->AddWindow(&window_);
  // Hidden once the state change is through, so that the window itself (a session that
  // pauses, say) sees an ordinary minimise first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!closed_ && window_.isMinimized()) window_.hide();
      },
      Qt::QueuedConnection);
}

}  // namespace qrv::gui
