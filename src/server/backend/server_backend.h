// What the server peer's sessions work on: the computer they describe and act upon. The
// synthetic backend is a deterministic fake for tests; a Linux backend serves real data.
#pragma once

#include <memory>
#include <string>

#include "server/backend/command_backend.h"
#include "server/backend/file_backend.h"

namespace qrv::server {

struct ServerOptions;
struct SharedDesktop;

class IServerBackend {
 public:
  virtual ~IServerBackend() = default;
  virtual std::string ComputerName() const = 0;
  // The network card's MAC address as 12 upper-case hexadecimal digits.
  virtual std::string MacAddress() const = 0;
  // The files that file-transfer sessions serve; null when the server serves none.
  virtual FileBackend* Files() { return nullptr; }
  // What command-channel and upgrade sessions act upon; null when the server serves none.
  virtual ICommandBackend* Commands() { return nullptr; }
  // The desktop that screen sessions show and thumbnails copy; null when each screen handler
  // keeps its own.
  virtual std::shared_ptr<SharedDesktop> ScreenDesktop() { return nullptr; }
};

// The backend named on the command line ("synthetic"); null for an unknown name.
std::unique_ptr<IServerBackend> MakeBackend(const std::string& name);
// The backend the options ask for, with the --root folder as its files. Throws
// Error(kFileError) when that folder does not exist.
std::unique_ptr<IServerBackend> MakeBackend(const ServerOptions& options);

}  // namespace qrv::server
