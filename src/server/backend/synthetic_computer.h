// The synthetic computer behind the command channel: a fixed set of processes,
// windows and services that kill, close, start and stop change, a clipboard, two monitors
// and a generated screen picture. Actions that would leave the computer (run a program,
// shut down, show a message) are only written to the journal.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/screen/bitmap.h"
#include "server/backend/command_backend.h"
#include "server/backend/journal.h"

namespace qrv::server {

class SyntheticComputer final : public ICommandBackend {
 public:
  // journalPath: where requested actions are recorded (empty: nowhere); upgradeFolder: where
  // upgrade files go (empty: the server takes none).
  SyntheticComputer(std::string journalPath, std::filesystem::path upgradeFolder);

  // Where thumbnails come from: a picture of the requested width. Without one the computer
  // draws a fixed picture.
  using PictureSource = std::function<Bitmap(int width)>;
  void SetPictureSource(PictureSource source) { pictureSource_ = std::move(source); }

  std::vector<TProcessInfo> Processes() override;
  std::vector<TWindowInfo> Windows() override;
  std::vector<TServiceInfo> Services() override;
  bool KillProcess(std::uint32_t processId) override;
  bool CloseWindow(std::uint32_t handle) override;
  bool ControlService(const std::string& name, bool start) override;

  void RunProgram(const std::string& path, const std::string& showMode,
                  const std::string& windowHandle) override;
  void Shutdown(int kind) override;
  void ShowMessage(const std::string& text, const std::string& sender) override;
  void SetBlankScreenText(const std::string& text) override;

  ClipboardState Clipboard() override;
  void SetClipboard(ClipboardState state) override;

  TQRVMonitorArray Monitors() override;
  std::vector<std::uint8_t> Thumbnail(int width) override;
  bool VideoOverlayAvailable() override { return true; }

  bool StoreUpgradeFile(const std::string& name, const std::vector<std::uint8_t>& data) override;
  void RecordUpgradeAction(int action) override;

  const Journal& Records() const { return journal_; }

 private:
  std::mutex mutex_;
  std::vector<TProcessInfo> processes_;
  std::vector<TWindowInfo> windows_;
  std::vector<TServiceInfo> services_;
  ClipboardState clipboard_;
  std::string blankScreenText_;
  Journal journal_;
  const std::filesystem::path upgradeFolder_;
  PictureSource pictureSource_;
};

// Whether a name sent by a console may name a file in the upgrade folder: no folder parts,
// no "." or "..", no control characters, not empty.
bool IsPlainFileName(const std::string& name);

}  // namespace qrv::server
