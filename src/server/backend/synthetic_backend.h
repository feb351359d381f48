// A deterministic fake computer for tests and the demo, with a real folder for its files
// when one is given.
#pragma once

#include <memory>
#include <utility>

#include "backend/server_backend.h"
#include "backend/synthetic_computer.h"

namespace qrv::server {

class SyntheticBackend final : public IServerBackend {
 public:
  explicit SyntheticBackend(std::unique_ptr<FileBackend> files = nullptr,
                            std::string journalPath = {}, std::filesystem::path upgradeFolder = {})
      : files_(std::move(files)), desktop_(std::move(journalPath), std::move(upgradeFolder)) {}

  std::string ComputerName() const override { return "SYNTHETIC-PC"; }
  std::string MacAddress() const override { return "02005E000001"; }
  FileBackend* Files() override { return files_.get(); }
  ICommandBackend* Commands() override { return &desktop_; }
  SyntheticComputer& Desktop() { return desktop_; }

 private:
  std::unique_ptr<FileBackend> files_;
  SyntheticComputer desktop_;
};

}  // namespace qrv::server
