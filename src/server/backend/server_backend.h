// What the server peer's sessions work on: the computer they describe and act upon. The
// synthetic backend is a deterministic fake for tests; a Linux backend serves real data.
#pragma once

#include <memory>
#include <string>

namespace qrv::server {

class IServerBackend {
 public:
  virtual ~IServerBackend() = default;
  virtual std::string ComputerName() const = 0;
  // The network card's MAC address as 12 upper-case hexadecimal digits.
  virtual std::string MacAddress() const = 0;
};

// The backend named on the command line ("synthetic"); null for an unknown name.
std::unique_ptr<IServerBackend> MakeBackend(const std::string& name);

}  // namespace qrv::server
