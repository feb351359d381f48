// The console session's worker thread.
#include "core/tools/telnet_thread.h"

#include "core/base/error.h"
#include "core/base/log.h"

namespace qrv {

TTelnetThread::TTelnetThread(std::shared_ptr<TQRVConnection> connection,
                             TelnetThreadEnvironment environment)
    : connection_(std::move(connection)), environment_(std::move(environment)) {
  shared_.notify = [this] { Notify(); };
}

TTelnetThread::~TTelnetThread() {
  *alive_ = false;  // on the main thread, like the handlers that read it
  Stop();
  Join();
  stream_.Close();
}

void TTelnetThread::Start() {
  thread_ = std::thread([this] { Execute(); });
}

void TTelnetThread::Stop() noexcept {
  shared_.RequestStop();
  stream_.Stop();
}

void TTelnetThread::Join() {
  if (thread_.joinable()) thread_.join();
}

std::string TTelnetThread::TakeOutput() {
  // Cleared before the buffer is taken: output arriving after this posts a new notification.
  notifyWaiting_.store(false, std::memory_order_release);
  return shared_.TakeOutput();
}

void TTelnetThread::Notify() {
  if (!onOutput_ || notifyWaiting_.exchange(true, std::memory_order_acq_rel)) return;
  environment_.mainThread.Post([this, alive = alive_] {
    if (*alive) onOutput_();
  });
}

void TTelnetThread::Execute() {
  TelnetEnd end = TelnetEnd::kNotOpened;
  try {
    const FeatureSession opened =
        StartFeatureSession(*connection_, stream_, environment_.route, SessionCode::kTelnet);
    TelnetSession session(stream_, opened.key, shared_);
    end = session.Run();
    detail_ = session.Detail();
    userRefused_.store(session.UserRefused(), std::memory_order_release);
  } catch (const std::exception& error) {
    detail_ = error.what();
    end = shared_.StopRequested() ? TelnetEnd::kStopped : TelnetEnd::kNotOpened;
  }
  Log(LogLevel::kInfo, "console session ended: " + std::string(TelnetEndText(end)) +
                           (detail_.empty() ? "" : " (" + detail_ + ")"));
  stream_.Stop();  // disconnect; the descriptor is closed by the owner after the join
  end_.store(end, std::memory_order_release);
  finished_.store(true, std::memory_order_release);
  if (onTerminate_) {
    environment_.mainThread.Post([this, alive = alive_] {
      if (*alive) onTerminate_();
    });
  }
}

}  // namespace qrv
