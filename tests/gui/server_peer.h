// Starts quorvane-server on loopback for a Qt test and reads the port from its ready line.
#pragma once

#include <QtGlobal>
#include <chrono>
#include <string>
#include <vector>

#include "core/platform/child_process.h"

namespace qrv::test {

class ServerPeer {
 public:
  explicit ServerPeer(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--listen", "127.0.0.1:0"});
    process_.Start(QUORVANE_SERVER_PATH, arguments);
    const auto line = process_.ReadLine(std::chrono::seconds(20));
    const std::string prefix = "quorvane-server listening on ";
    if (!line || line->rfind(prefix, 0) != 0) return;
    const std::string where = line->substr(prefix.size());
    port_ = std::stoi(where.substr(where.rfind(':') + 1));
  }

  // 0 when the server did not say where it listens.
  int Port() const { return port_; }
  void Stop() { process_.Terminate(); }

 private:
  platform::ChildProcess process_;
  int port_ = 0;
};

}  // namespace qrv::test
