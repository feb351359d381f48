// The main window's file-transfer mode: each start opens a new file manager window on the
// entry (several may be open per entry).
#pragma once

namespace qrv::gui {

class TfmMain;

class FileModes {
 public:
  // Registers the mode with the main window, which must outlive this object.
  explicit FileModes(TfmMain& main);
  // Closes the file manager windows still open.
  ~FileModes();

  FileModes(const FileModes&) = delete;
  FileModes& operator=(const FileModes&) = delete;

 private:
  TfmMain& main_;
};

}  // namespace qrv::gui
