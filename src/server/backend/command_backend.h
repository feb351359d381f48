// What the command channel's requests read and change on the served computer: its
// processes, windows and services, its clipboard, monitors and screen, and the actions that
// only need to be carried out (run a program, shut down, show a message).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/screen/monitor_info.h"
#include "core/tools/task_items.h"

namespace qrv::server {

struct ClipboardState {
  std::string kind;  // "text" or "bitmap"; empty when the clipboard is empty
  std::vector<std::uint8_t> data;
};

// Every method may be called from several session threads at once.
class ICommandBackend {
 public:
  virtual ~ICommandBackend() = default;

  virtual std::vector<TProcessInfo> Processes() = 0;
  virtual std::vector<TWindowInfo> Windows() = 0;
  virtual std::vector<TServiceInfo> Services() = 0;
  // Each returns false when nothing has that identity.
  virtual bool KillProcess(std::uint32_t processId) = 0;
  virtual bool CloseWindow(std::uint32_t handle) = 0;
  virtual bool ControlService(const std::string& name, bool start) = 0;

  virtual void RunProgram(const std::string& path, const std::string& showMode,
                          const std::string& windowHandle) = 0;
  virtual void Shutdown(int kind) = 0;
  virtual void ShowMessage(const std::string& text, const std::string& sender) = 0;
  virtual void SetBlankScreenText(const std::string& text) = 0;

  virtual ClipboardState Clipboard() = 0;
  virtual void SetClipboard(ClipboardState state) = 0;

  virtual TQRVMonitorArray Monitors() = 0;
  // A bitmap file of the screen `width` pixels wide (the caller has checked the width).
  virtual std::vector<std::uint8_t> Thumbnail(int width) = 0;
  virtual bool VideoOverlayAvailable() = 0;

  // The upgrade session's files: stores one under the folder the options name; false when
  // the server takes no files or the write fails.
  virtual bool StoreUpgradeFile(const std::string& name, const std::vector<std::uint8_t>& data) = 0;
  virtual void RecordUpgradeAction(int action) = 0;
};

}  // namespace qrv::server
