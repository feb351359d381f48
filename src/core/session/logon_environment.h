// What a logon needs besides the record: the route, this console's security level and
// weak-key refusal, its version, and the ping and key generator (replaceable by tests).
// Passed in as a snapshot (SessionEnvironment::Logon makes one from the options); nothing is
// read from options deep inside a logon.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/addressbook/entry_status.h"
#include "core/addressbook/options_store.h"
#include "core/addressbook/version_record.h"
#include "core/session/server_route.h"
#include "core/session/windows_logon.h"
#include "core/wire/session_key.h"

namespace qrv {

struct LogonEnvironment {
  explicit LogonEnvironment(RouteEnvironment routeEnvironment) : route(routeEnvironment) {}

  RouteEnvironment route;
  std::int32_t securityLevel = kViewerSecurityLevel;  // the connection manager's
  // The option "refuse weak encryption": answer 0 to servers that demand level 1 or 2.
  bool refuseWeakEncryption = false;
  VersionValues consoleVersion = kConsoleVersion;
  // True when the host answers an ICMP echo. Empty: PingHost with the route's resolver.
  std::function<bool(const std::string& host)> ping;
  // A fresh session key. Empty: SessionKey::Generate.
  std::function<SessionKeyHandle(SessionCipher)> generateKey;
  // The console's side of an NTLM exchange. Empty: platform::StartNtlmClient.
  NtlmClientStarter startNtlm;
};

}  // namespace qrv
