// A deterministic fake computer for tests and the demo, with a real folder for its files
// when one is given.
#pragma once

#include <memory>
#include <utility>

#include "backend/server_backend.h"

namespace qrv::server {

class SyntheticBackend final : public IServerBackend {
 public:
  explicit SyntheticBackend(std::unique_ptr<FileBackend> files = nullptr)
      : files_(std::move(files)) {}

  std::string ComputerName() const override { return "SYNTHETIC-PC"; }
  std::string MacAddress() const override { return "02005E000001"; }
  FileBackend* Files() override { return files_.get(); }

 private:
  std::unique_ptr<FileBackend> files_;
};

}  // namespace qrv::server
