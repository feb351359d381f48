// The server peer's log.
#include "server/server_log.h"

#include <cstdio>

namespace qrv::server {

void ServerLog::Line(const std::string& text) {
  std::scoped_lock lock(mutex_);
  std::fprintf(stderr, "quorvane-server: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace qrv::server
