// Option 76: the arrangement of the docked and floating panels, kept as the Base64 form of
// a small INI text whose "State" value holds the window's saved dock state.
#pragma once

#include <QByteArray>
#include <string>
#include <string_view>

namespace qrv::gui {

// The option's text for a dock state (QMainWindow::saveState).
std::string EncodePanelLayout(const QByteArray& state);

// The dock state in the option's text; empty when there is none or it cannot be read. Plain
// Base64 of a state, as earlier builds stored it, is read too.
QByteArray DecodePanelLayout(std::string_view option);

}  // namespace qrv::gui
