// A deterministic fake computer for tests and the demo, with a real folder for its files
// when one is given.
#pragma once

#include <memory>
#include <utility>

#include "server/backend/server_backend.h"
#include "server/backend/synthetic_computer.h"
#include "server/screen/shared_desktop.h"

namespace qrv::server {

class SyntheticBackend final : public IServerBackend {
 public:
  // The desktop is screenWidth x screenHeight pixels; thumbnails are small copies of it.
  explicit SyntheticBackend(std::unique_ptr<FileBackend> files = nullptr,
                            std::string journalPath = {}, std::filesystem::path upgradeFolder = {},
                            int screenWidth = 1024, int screenHeight = 768)
      : files_(std::move(files)),
        computer_(std::move(journalPath), std::move(upgradeFolder)),
        desktop_(std::make_shared<SharedDesktop>(screenWidth, screenHeight)) {
    computer_.SetPictureSource(
        [desktop = desktop_](int width) { return DesktopThumbnail(*desktop, width); });
  }

  std::string ComputerName() const override { return "SYNTHETIC-PC"; }
  std::string MacAddress() const override { return "02005E000001"; }
  FileBackend* Files() override { return files_.get(); }
  ICommandBackend* Commands() override { return &computer_; }
  SyntheticComputer& Computer() { return computer_; }
  std::shared_ptr<SharedDesktop> ScreenDesktop() override { return desktop_; }

 private:
  std::unique_ptr<FileBackend> files_;
  SyntheticComputer computer_;
  std::shared_ptr<SharedDesktop> desktop_;
};

}  // namespace qrv::server
