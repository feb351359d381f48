// Connections served on threads of their own, and the accept loop that feeds them.
#include "core/wire/served_connections.h"

#include <chrono>

#include "core/base/error.h"

namespace qrv {

namespace {

// How long an accept loop waits after a failed accept before it tries again: long enough not
// to spin while no descriptor is free, short enough that a stop is never held up noticeably.
constexpr auto kAcceptErrorPause = std::chrono::milliseconds(100);

}  // namespace

ServedConnections::~ServedConnections() {
  StopAll();
}

ServedConnections::Started ServedConnections::Start(std::unique_ptr<TcpStream> stream,
                                                    std::function<void(TcpStream&)> serve) {
  std::scoped_lock lock(mutex_);
  ReapFinished();
  if (stopped_ || connections_.size() >= limit_) {
    stream->Close();
    return stopped_ ? Started::kStopped : Started::kAtLimit;
  }
  Connection& connection = connections_.emplace_back();
  connection.stream = std::move(stream);
  connection.thread = std::thread([&connection, serve = std::move(serve)] {
    serve(*connection.stream);
    connection.stream->Stop();
    connection.finished = true;
  });
  return Started::kYes;
}

void ServedConnections::StopAll() {
  std::scoped_lock lock(mutex_);
  stopped_ = true;
  for (Connection& connection : connections_)
    connection.stream->Stop();
  for (Connection& connection : connections_) {
    if (connection.thread.joinable()) connection.thread.join();
    connection.stream->Close();
  }
  connections_.clear();
}

void ServedConnections::Reopen() {
  std::scoped_lock lock(mutex_);
  stopped_ = false;
}

void ServedConnections::ReapFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->finished) {
      it->thread.join();
      it->stream->Close();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void ServeAccepted(platform::TcpListener& listener, ServedConnections& connections,
                   const std::atomic<bool>& stopping, const std::function<void(TcpStream&)>& serve,
                   const std::function<void(const std::string&)>& log) {
  while (!stopping) {
    platform::TcpSocket socket;
    try {
      socket = listener.Accept(kNoTimeout);
    } catch (const Error& error) {
      if (error.Kind() == ErrorKind::kCancelled) return;
      log(std::string("accept failed: ") + error.what());
      std::this_thread::sleep_for(kAcceptErrorPause);
      continue;
    }
    if (stopping) return;
    auto stream = std::make_unique<TcpStream>(std::move(socket));
    const std::string peer = stream->PeerAddress();
    if (connections.Start(std::move(stream), serve) == ServedConnections::Started::kAtLimit)
      log(peer + " refused: too many connections at once");
  }
}

}  // namespace qrv
