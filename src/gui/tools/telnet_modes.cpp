// Opening console windows from the main window.
#include "gui/tools/telnet_modes.h"

#include "gui/app/feature_windows.h"
#include "gui/app/main_window.h"
#include "gui/tools/telnet_window.h"

namespace qrv::gui {

TelnetModes::TelnetModes(TfmMain& main) : main_(main) {
  const FeatureContext& context = main.Features();
  main.RegisterMode(Mode::kTelnet,
                    [&context](const ConnectionPtr& record) { TfmTelnet::Open(record, context); });
}

TelnetModes::~TelnetModes() {
  main_.Windows().CloseAll(Mode::kTelnet);
}

}  // namespace qrv::gui
