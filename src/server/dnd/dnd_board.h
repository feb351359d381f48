// What the server peer's drag-and-drop sessions learn from its screen sessions: which logons
// show the remote screen, and when the left mouse button was last released there (the drop of
// a drag that entered the remote screen window).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace qrv::server {

class DragDropBoard {
 public:
  // A screen session of the logon began or ended. Any thread.
  void ScreenOpened(const std::string& connectionId);
  void ScreenClosed(const std::string& connectionId);
  // The logon's screen session received a release of the left button.
  void LeftButtonReleased(const std::string& connectionId);

  bool HasScreen(const std::string& connectionId) const;
  // How many releases the logon's screen sessions have seen so far.
  std::uint64_t Releases(const std::string& connectionId) const;

 private:
  struct Logon {
    int screens = 0;
    std::uint64_t releases = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Logon> logons_;  // guarded by mutex_
};

}  // namespace qrv::server
