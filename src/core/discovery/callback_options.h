// The callback listener's settings as the options store keeps them.
#pragma once

#include "core/addressbook/options_store.h"
#include "core/discovery/callback_listener.h"

namespace qrv {

// optUseCallback: whether the console listens at all.
bool CallbackWanted(const OptionsStore& options);

// optCallbackPort, optCallbackPermissionsType and the two lists (comma text of entries);
// the listener listens on every IPv4 address, as servers connect from the network.
CallbackListenerOptions CallbackListenerOptionsFrom(const OptionsStore& options);

}  // namespace qrv
