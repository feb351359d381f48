// The main window's console mode: each start opens a new console window on the entry.
#pragma once

namespace qrv::gui {

class TfmMain;

class TelnetModes {
 public:
  // Registers the mode with the main window, which must outlive this object.
  explicit TelnetModes(TfmMain& main);
  // Closes the console windows still open (their sessions end first).
  ~TelnetModes();

  TelnetModes(const TelnetModes&) = delete;
  TelnetModes& operator=(const TelnetModes&) = delete;

 private:
  TfmMain& main_;
};

}  // namespace qrv::gui
