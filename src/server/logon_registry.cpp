// Session keys by connection ID.
#include "server/logon_registry.h"

namespace qrv::server {

// Rebinding a known ID keeps its entry but makes it the newest. A new ID first evicts the oldest
// entries while the registry is at its limit.
void LogonRegistry::Bind(const std::string& connectionId, SessionKeyHandle key) {
  std::scoped_lock lock(mutex_);
  const auto found = keys_.find(connectionId);
  if (found != keys_.end()) {
    Logon& logon = found->second;
    // Rebinding the same handle does not revoke it.
    if (logon.key && logon.key != key) logon.key->Revoke();
    byOrder_.erase(logon.bound);
    logon.key = std::move(key);
    logon.bound = nextOrder_++;
    byOrder_.emplace(logon.bound, connectionId);
    return;
  }
  // byOrder_ is sorted by bind order, so begin() is the oldest. With limit 2 and A, then B bound,
  // binding C revokes and forgets A.
  while (!byOrder_.empty() && keys_.size() >= limit_) {
    const auto oldest = byOrder_.begin();
    const auto forgotten = keys_.find(oldest->second);
    if (forgotten->second.key) forgotten->second.key->Revoke();
    keys_.erase(forgotten);
    byOrder_.erase(oldest);
  }
  const std::uint64_t order = nextOrder_++;
  keys_.emplace(connectionId, Logon{std::move(key), order});
  byOrder_.emplace(order, connectionId);
}

SessionKeyHandle LogonRegistry::Find(const std::string& connectionId) const {
  std::scoped_lock lock(mutex_);
  const auto found = keys_.find(connectionId);
  // An unknown ID yields nullptr, which Serve reads as "no proof wanted".
  return found == keys_.end() ? nullptr : found->second.key;
}

}  // namespace qrv::server
