// The synthetic desktop's state and its generated screen.
#include "server/backend/synthetic_computer.h"

#include <algorithm>
#include <fstream>

#include "core/screen/bitmap.h"
#include "core/screen/bitmap_file.h"

namespace qrv::server {
namespace {

// The domain is always "SYNTHETIC-PC", the same name SyntheticBackend::ComputerName reports.
TProcessInfo Process(std::string name, std::string path, std::uint32_t id, std::uint32_t session,
                     double cpu, std::string user) {
  TProcessInfo info;
  info.FName = std::move(name);
  info.FPath = std::move(path);
  info.FDomain = "SYNTHETIC-PC";
  info.FProcessId = id;
  info.FSessionId = session;
  info.FCpuUsage = cpu;
  info.FUser = std::move(user);
  return info;
}

TWindowInfo Window(std::string caption, std::uint32_t handle, bool foreground) {
  TWindowInfo info;
  info.FName = std::move(caption);
  info.FHandle = handle;
  info.FForeground = foreground;
  return info;
}

TServiceInfo Service(std::string name, std::string display, std::uint32_t state,
                     std::string description) {
  TServiceInfo info;
  info.FName = std::move(name);
  info.FDisplayName = std::move(display);
  info.FState = state;
  info.FDescription = std::move(description);
  return info;
}

// These are the two FState values the synthetic services start with, and the two that
// ControlService switches between.
constexpr std::uint32_t kServiceStopped = 1;
constexpr std::uint32_t kServiceRunning = 4;

// The work area is the monitor rectangle less 40 pixels at the bottom. For example, the primary
// {0, 0, 1920, 1080} gets a work-area bottom of 1040.
TQRVMonitorInfo Monitor(std::uint32_t handle, MonitorRect area, bool primary,
                        std::string_view device) {
  TQRVMonitorInfo monitor;
  monitor.Handle = handle;
  monitor.Info.rcMonitor = area;
  monitor.Info.rcWork = area;
  monitor.Info.rcWork.bottom -= 40;  // the task bar
  monitor.Info.dwFlags = primary ? kMonitorPrimary : 0;
  monitor.SetDeviceName(device);
  return monitor;
}

}  // namespace

// Both path separators and ':' are refused, so the name stays a single entry directly inside
// upgradeFolder_. For example, "..\\x" and "C:x" are refused and "setup.exe" is accepted.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32;
  });
}

// Every object starts with the same processes, windows and services, so tests can rely on fixed
// IDs and handles such as process 3312 or window 131290.
SyntheticComputer::SyntheticComputer(std::string journalPath, std::filesystem::path upgradeFolder)
    : journal_(std::move(journalPath)), upgradeFolder_(std::move(upgradeFolder)) {
  processes_ = {
      Process("System", "", 4, 0, 0.5, "SYSTEM"),
      Process("winlogon.exe", "C:\\Windows\\System32\\winlogon.exe", 612, 1, 0, "SYSTEM"),
      Process("explorer.exe", "C:\\Windows\\explorer.exe", 2480, 1, 1.6, "Operator"),
      Process("notepad.exe", "C:\\Windows\\System32\\notepad.exe", 3312, 1, 0, "Operator"),
      Process("report tool.exe", "C:\\Program Files\\Reports\\report tool.exe", 4096, 1, 12.4,
              "Operator"),
  };
  windows_ = {
      Window("Untitled - Notepad", 131290, true),
      Window("Program Manager", 65852, false),
      Window("Quarterly report; draft", 262472, false),
  };
  services_ = {
      Service("Spooler", "Print Spooler", kServiceRunning, "Queues print jobs."),
      Service("W32Time", "Windows Time", kServiceStopped, "Keeps the clock in step."),
      Service("QrvServer", "Quorvane Server", kServiceRunning, "Serves the console's sessions."),
  };
}

// Returns copies taken under the lock, so a caller can iterate while other sessions kill processes
// or close windows.
std::vector<TProcessInfo> SyntheticComputer::Processes() {
  std::scoped_lock lock(mutex_);
  return processes_;
}

std::vector<TWindowInfo> SyntheticComputer::Windows() {
  std::scoped_lock lock(mutex_);
  return windows_;
}

std::vector<TServiceInfo> SyntheticComputer::Services() {
  std::scoped_lock lock(mutex_);
  return services_;
}

// The request is journaled before the lookup, so it is recorded even when no process has that ID.
// The result is true only when erase_if removed at least one entry.
bool SyntheticComputer::KillProcess(std::uint32_t processId) {
  journal_.Record({"kill", std::to_string(processId)});
  std::scoped_lock lock(mutex_);
  return std::erase_if(processes_, [processId](const TProcessInfo& process) {
           return process.FProcessId == processId;
         }) > 0;
}

// As with KillProcess, the request is journaled whether or not a window with that handle exists.
bool SyntheticComputer::CloseWindow(std::uint32_t handle) {
  journal_.Record({"close-window", std::to_string(handle)});
  std::scoped_lock lock(mutex_);
  return std::erase_if(windows_, [handle](const TWindowInfo& window) {
           return window.FHandle == handle;
         }) > 0;
}

// The name must match exactly, including case: "spooler" finds nothing and returns false, but is
// still journaled. Only the first matching service changes state.
bool SyntheticComputer::ControlService(const std::string& name, bool start) {
  journal_.Record({start ? "service-start" : "service-stop", name});
  std::scoped_lock lock(mutex_);
  for (TServiceInfo& service : services_) {
    if (service.FName == name) {
      service.FState = start ? kServiceRunning : kServiceStopped;
      return true;
    }
  }
  return false;
}

// Nothing is started; the journal line holds path, showMode and windowHandle, in that order.
void SyntheticComputer::RunProgram(const std::string& path, const std::string& showMode,
                                   const std::string& windowHandle) {
  journal_.Record({"run-program", path, showMode, windowHandle});
}

void SyntheticComputer::Shutdown(int kind) {
  journal_.Record({"shutdown", std::to_string(kind)});
}

void SyntheticComputer::ShowMessage(const std::string& text, const std::string& sender) {
  journal_.Record({"message", text, sender});
}

// The text is journaled and also kept in blankScreenText_ under the lock.
void SyntheticComputer::SetBlankScreenText(const std::string& text) {
  journal_.Record({"blank-screen", text});
  std::scoped_lock lock(mutex_);
  blankScreenText_ = text;
}

ClipboardState SyntheticComputer::Clipboard() {
  std::scoped_lock lock(mutex_);
  return clipboard_;
}

// The journal records the kind and the byte count, not the bytes; five bytes of text give
// "clipboard-set", "text", "5".
void SyntheticComputer::SetClipboard(ClipboardState state) {
  journal_.Record({"clipboard-set", state.kind, std::to_string(state.data.size())});
  std::scoped_lock lock(mutex_);
  clipboard_ = std::move(state);
}

// The secondary monitor starts at x 1920, just right of the primary, and is 1280 by 1024.
TQRVMonitorArray SyntheticComputer::Monitors() {
  return {Monitor(0x10001, {0, 0, 1920, 1080}, true, "\\\\.\\DISPLAY1"),
          Monitor(0x10002, {1920, 0, 3200, 1024}, false, "\\\\.\\DISPLAY2")};
}

// When a picture source is set (SyntheticBackend sets one to its shared desktop), it supplies the
// picture. Otherwise a fixed picture is drawn, and both are written as a 24-bit bitmap file.
std::vector<std::uint8_t> SyntheticComputer::Thumbnail(int width) {
  if (pictureSource_) return WriteBitmapFile(pictureSource_(width), 24);
  // A 4:3 picture: a blue desktop with a light window in its middle and a dark task bar.
  const int height = std::max(1, width * 3 / 4);
  Bitmap picture(width, height, OpaqueRgb(0x1E, 0x5A, 0x9C));
  picture.FillRect({width / 4, height / 4, width * 3 / 4, height * 3 / 4},
                   OpaqueRgb(0xF0, 0xF0, 0xF0));
  picture.FillRect({0, height - std::max(1, height / 12), width, height},
                   OpaqueRgb(0x20, 0x20, 0x20));
  return WriteBitmapFile(picture, 24);
}

// The request is journaled before any check, so refused names appear in the journal too. An empty
// folder or a non-plain name returns false without touching the disk. trunc replaces an existing
// file of the same name. The result is the stream state after the write.
bool SyntheticComputer::StoreUpgradeFile(const std::string& name,
                                         const std::vector<std::uint8_t>& data) {
  journal_.Record({"upgrade-file", name, std::to_string(data.size())});
  if (upgradeFolder_.empty() || !IsPlainFileName(name)) return false;
  std::ofstream file(upgradeFolder_ / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(file);
}

void SyntheticComputer::RecordUpgradeAction(int action) {
  journal_.Record({"upgrade", std::to_string(action)});
}

}  // namespace qrv::server
