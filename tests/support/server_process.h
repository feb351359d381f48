// Starts quorvane-server on loopback for a test and waits for its ready line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/child_process.h"

namespace qrv::test {

class ServerProcess {
 public:
  // Starts the server with the arguments (a --listen with port 0 is added unless given).
  explicit ServerProcess(std::vector<std::string> arguments) {
    bool hasListen = false;
    for (const auto& argument : arguments)
      hasListen = hasListen || argument == "--listen";
    if (!hasListen) arguments.insert(arguments.begin(), {"--listen", "127.0.0.1:0"});
    process_.Start(QUORVANE_SERVER_PATH, arguments);
    const auto line = process_.ReadLine(std::chrono::seconds(20));
    const std::string prefix = "quorvane-server listening on ";
    if (!line || line->rfind(prefix, 0) != 0) {
      ADD_FAILURE() << "the server did not say it is listening: " << line.value_or("<nothing>");
      return;
    }
    const std::string where = line->substr(prefix.size());
    const std::size_t colon = where.rfind(':');
    host_ = where.substr(0, colon);
    port_ = static_cast<std::uint16_t>(std::stoi(where.substr(colon + 1)));
  }

  const std::string& Host() const { return host_; }
  std::uint16_t Port() const { return port_; }
  int Stop() { return process_.Terminate(); }

 private:
  platform::ChildProcess process_;
  std::string host_;
  std::uint16_t port_ = 0;
};

}  // namespace qrv::test
