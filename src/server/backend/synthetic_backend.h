// A deterministic fake computer for tests and the demo.
#pragma once

#include "backend/server_backend.h"

namespace qrv::server {

class SyntheticBackend final : public IServerBackend {
 public:
  std::string ComputerName() const override { return "SYNTHETIC-PC"; }
  std::string MacAddress() const override { return "02005E000001"; }
};

}  // namespace qrv::server
