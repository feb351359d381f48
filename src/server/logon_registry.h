// The session keys of the logons this server accepted, by the connection ID each logon
// named: later sessions that send the same ID are served with that key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "core/wire/session_key.h"

namespace qrv::server {

class LogonRegistry {
 public:
  // Every console that logs on adds an ID, and any peer that knows the password can log on
  // with new IDs for ever: beyond this many, the logon bound longest ago is forgotten (its
  // key revoked; that console logs on again when it next needs to).
  static constexpr std::size_t kDefaultLimit = 4096;

  explicit LogonRegistry(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  // Binds a key to a connection ID, replacing (and revoking) an earlier one.
  void Bind(const std::string& connectionId, SessionKeyHandle key);
  // The key bound to the ID, or empty.
  SessionKeyHandle Find(const std::string& connectionId) const;

 private:
  struct Logon {
    SessionKeyHandle key;
    std::uint64_t bound = 0;  // order of binding
  };

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::map<std::string, Logon> keys_;             // guarded by mutex_
  std::map<std::uint64_t, std::string> byOrder_;  // guarded by mutex_: bind order -> ID
  std::uint64_t nextOrder_ = 0;                   // guarded by mutex_
};

}  // namespace qrv::server
