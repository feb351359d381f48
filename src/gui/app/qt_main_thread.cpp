// IMainThread on the Qt event loop.
#include "gui/app/qt_main_thread.h"

#include <QThread>
#include <memory>

namespace qrv::gui {

QtMainThread::QtMainThread(QObject* parent) : QObject(parent) {}

QtMainThread::~QtMainThread() {
  ShutDown();
}

void QtMainThread::Post(std::function<void()> f) {
  {
    std::scoped_lock lock(mutex_);
    if (shutDown_) return;
  }
  // Queued on this object: Qt drops the call when the object is gone before it runs.
  QMetaObject::invokeMethod(
      this,
      [this, f = std::move(f)] {
        {
          std::scoped_lock lock(mutex_);
          if (shutDown_) return;
        }
        f();
      },
      Qt::QueuedConnection);
}

void QtMainThread::Send(std::function<void()> f) {
  if (QThread::currentThread() == thread()) {
    f();
    return;
  }
  // The flag lives as long as either side needs it: the waiting worker or the posted call.
  auto done = std::make_shared<bool>(false);
  Post([this, done, f = std::move(f)] {
    f();
    std::scoped_lock lock(mutex_);
    *done = true;
    ran_.notify_all();
  });
  std::unique_lock lock(mutex_);
  ran_.wait(lock, [&] { return *done || shutDown_; });
}

void QtMainThread::ShutDown() {
  std::scoped_lock lock(mutex_);
  shutDown_ = true;
  ran_.notify_all();
}

}  // namespace qrv::gui
