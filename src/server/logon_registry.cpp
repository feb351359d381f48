// Session keys by connection ID.
#include "server/logon_registry.h"

namespace qrv::server {

void LogonRegistry::Bind(const std::string& connectionId, SessionKeyHandle key) {
  std::scoped_lock lock(mutex_);
  SessionKeyHandle& slot = keys_[connectionId];
  if (slot && slot != key) slot->Revoke();
  slot = std::move(key);
}

SessionKeyHandle LogonRegistry::Find(const std::string& connectionId) const {
  std::scoped_lock lock(mutex_);
  const auto found = keys_.find(connectionId);
  return found == keys_.end() ? nullptr : found->second;
}

}  // namespace qrv::server
