// Connections served on threads of their own.
#include "core/wire/served_connections.h"

namespace qrv {

ServedConnections::~ServedConnections() {
  StopAll();
}

bool ServedConnections::Start(std::unique_ptr<TcpStream> stream,
                              std::function<void(TcpStream&)> serve) {
  std::scoped_lock lock(mutex_);
  ReapFinished();
  if (stopped_) {
    stream->Close();
    return false;
  }
  Connection& connection = connections_.emplace_back();
  connection.stream = std::move(stream);
  connection.thread = std::thread([&connection, serve = std::move(serve)] {
    serve(*connection.stream);
    connection.stream->Stop();
    connection.finished = true;
  });
  return true;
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

}  // namespace qrv
