// Opening file manager windows from the main window.
#include "gui/filetransfer/file_modes.h"

#include "gui/app/feature_windows.h"
#include "gui/app/main_window.h"
#include "gui/filetransfer/ftp_window.h"

namespace qrv::gui {

// Registers the file-transfer mode so that each start with a non-null connection record opens a
// new file manager window, which deletes itself on close; destruction closes those that remain.
FileModes::FileModes(TfmMain& main) : main_(main) {
  const FeatureContext& context = main.Features();
  main.RegisterMode(Mode::kFileTransfer, [&context](const ConnectionPtr& record) {
    if (record) new TfmFTP(record, context);
  });
}

FileModes::~FileModes() {
  main_.Windows().CloseAll(TfmFTP::kListedMode);
}

}  // namespace qrv::gui
