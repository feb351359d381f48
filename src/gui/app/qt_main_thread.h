// IMainThread on the Qt event loop: what worker threads post runs on the thread that owns the
// windows, between two events.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/wire/main_thread.h"

namespace qrv::gui {

// Made on the GUI thread and kept for as long as workers may post (the console's life).
// Posted functions that have not run when the object is destroyed are dropped.
class QtMainThread final : public QObject, public IMainThread {
  Q_OBJECT

 public:
  explicit QtMainThread(QObject* parent = nullptr);
  ~QtMainThread() override;

  void Post(std::function<void()> f) override;
  void Send(std::function<void()> f) override;

  // GUI thread: runs nothing more; every waiting and later Send returns without running its
  // function, so that no worker blocks on a window that is going away.
  void ShutDown();

 private:
  std::mutex mutex_;
  std::condition_variable ran_;
  bool shutDown_ = false;  // guarded by mutex_
};

}  // namespace qrv::gui
