// What a logon (or a status check) of an entry is asked to do: TryLogin takes it whole, so a
// call site names what it wants instead of passing six bare values.
#pragma once

#include <optional>
#include <string>

#include "core/addressbook/mode.h"

namespace qrv {

struct LogonRequest {
  // Log on (true) or only check whether the server is there and already knows this console.
  bool needLogon = false;
  // The mode started once the logon succeeds; none: nothing starts.
  std::optional<Mode> nextAction;
  // The logon may ask the user (a password, a Windows account) when the server refuses.
  bool allowInteract = false;
  // UTF-8. Sent only with useCustomPassword; otherwise the stored password is sent when the
  // entry logs on by itself (AutoLogin), else none.
  std::string password;
  // Accepted for the callers that pass it: every logon runs on a logon thread and reports
  // through the completion handler.
  bool async = false;
  // Send password, or the stored one when password is empty, whatever AutoLogin says.
  bool useCustomPassword = false;
};

}  // namespace qrv
