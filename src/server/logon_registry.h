// The session keys of the logons this server accepted, by the connection ID each logon
// named: later sessions that send the same ID are served with that key.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "core/wire/session_key.h"

namespace qrv::server {

class LogonRegistry {
 public:
  // Binds a key to a connection ID, replacing (and revoking) an earlier one.
  void Bind(const std::string& connectionId, SessionKeyHandle key);
  // The key bound to the ID, or empty.
  SessionKeyHandle Find(const std::string& connectionId) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, SessionKeyHandle> keys_;
};

}  // namespace qrv::server
