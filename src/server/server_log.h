// One line per session on standard error: who, which session, how it ended. Never a
// password or a key.
#pragma once

#include <mutex>
#include <string>

namespace qrv::server {

class ServerLog {
 public:
  void Line(const std::string& text);

 private:
  std::mutex mutex_;
};

}  // namespace qrv::server
