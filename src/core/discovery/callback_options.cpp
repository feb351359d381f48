// The callback listener's settings from the options store.
#include "core/discovery/callback_options.h"

#include "core/addressbook/option_table.h"
#include "core/wire/delimited_text.h"

namespace qrv {

bool CallbackWanted(const OptionsStore& options) {
  return options.ReadBool(kOptUseCallback);
}

CallbackListenerOptions CallbackListenerOptionsFrom(const OptionsStore& options) {
  CallbackListenerOptions result;
  const int port = options.ReadInt(kOptCallbackPort);
  // A stored port outside 1..65535, such as 0 or 70000, falls back to 5651, so the cast only ever
  // sees values that fit 16 bits.
  result.port = port >= 1 && port <= 65535 ? static_cast<std::uint16_t>(port) : 5651;
  result.filter.type =
      static_cast<CallbackPermissions>(options.ReadInt(kOptCallbackPermissionsType));
  // Both lists are kept as comma text and split into entries; the bind address keeps the options'
  // default.
  result.filter.whiteList = FromCommaText(options.ReadText(kOptCallbackWhiteList));
  result.filter.blackList = FromCommaText(options.ReadText(kOptCallbackBlackList));
  return result;
}

}  // namespace qrv
