// IMainThread on the Qt event loop of a Qt test: what the session threads post runs between
// two events of the test's loop (QTRY_* and qWait process them).
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "wire/main_thread.h"

namespace qrv::test {

class QtTestMainThread final : public QObject, public IMainThread {
 public:
  ~QtTestMainThread() override { ShutDown(); }

  void Post(std::function<void()> f) override {
    {
      std::scoped_lock lock(mutex_);
      if (shutDown_) return;
    }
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

  void Send(std::function<void()> f) override {
    if (QThread::currentThread() == thread()) {
      f();
      return;
    }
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

  void ShutDown() {
    std::scoped_lock lock(mutex_);
    shutDown_ = true;
    ran_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ran_;
  bool shutDown_ = false;
};

}  // namespace qrv::test
