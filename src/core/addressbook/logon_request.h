// What a logon (or a status check) of an entry is asked to do: TryLogin takes it whole, so a
// call site names what it wants instead of passing six bare values:
//   record->TryLogin(LogonRequest().NeedLogon(true).NextAction(mode).AllowInteract(true));
// LogonRequest() alone is a status check.
#pragma once

#include <optional>
#include <string>
#include <utility>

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

  // Each sets its field and returns the request, so that a call site reads as one sentence.
  LogonRequest& NeedLogon(bool value) {
    needLogon = value;
    return *this;
  }
  LogonRequest& NextAction(std::optional<Mode> value) {
    nextAction = value;
    return *this;
  }
  LogonRequest& AllowInteract(bool value) {
    allowInteract = value;
    return *this;
  }
  LogonRequest& Password(std::string value) {
    password = std::move(value);
    return *this;
  }
  LogonRequest& Async(bool value) {
    async = value;
    return *this;
  }
  LogonRequest& UseCustomPassword(bool value) {
    useCustomPassword = value;
    return *this;
  }
};

}  // namespace qrv
