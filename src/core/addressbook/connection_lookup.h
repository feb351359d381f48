// Finding address-book records by their persistent identity: what routing needs of the
// connection manager to walk a cascade chain.
#pragma once

#include <memory>
#include <string>

#include "core/addressbook/connection.h"

namespace qrv {

class IConnectionLookup {
 public:
  virtual ~IConnectionLookup() = default;
  // The record whose FInternalID is the given ID, or null. Safe from any thread.
  virtual std::shared_ptr<TQRVConnection> FindByInternalId(const std::string& internalId) const = 0;
};

// A lookup that finds nothing: where sessions only take direct routes and no cascade hop is
// ever looked up (tools, tests and benchmarks without an address book).
class NoConnections final : public IConnectionLookup {
 public:
  std::shared_ptr<TQRVConnection> FindByInternalId(const std::string&) const override {
    return nullptr;
  }
};

}  // namespace qrv
