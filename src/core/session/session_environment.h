// What every session of this console takes from the options, read once: the code page of
// texts on the wire, the callback port that routes announce, the refusal of weak keys, and
// how long a program that drives sessions itself waits before it gives up.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/options_store.h"
#include "core/platform/ansi_code_page.h"
#include "core/session/logon_environment.h"
#include "core/session/server_route.h"

namespace qrv {

struct SessionEnvironment {
  // Option 2000. A name the system does not know counts as the default (WINDOWS-1252), and
  // unknownCodePage keeps the name for the program to report.
  platform::AnsiCodePage codePage;
  std::string unknownCodePage;        // empty: the option's code page is the one in use
  std::uint16_t callbackPort = 5651;  // option 52
  bool refuseWeakEncryption = false;  // option 2002

  // Longer than any logon or request takes with its timeouts (hops included, a server's
  // waiting zeros); reached only when something is broken.
  std::chrono::minutes patience{10};
  // The same for a file transfer, whose steps may wait on a slow disk or a large file.
  std::chrono::hours transferPatience{24};

  // How sessions reach their servers: the lookup's cascades, this code page and port. The
  // result refers to this environment's code page: it must not outlive it.
  RouteEnvironment Route(const IConnectionLookup& lookup) const;
  // A logon's environment over Route(lookup), at the connection manager's security level.
  LogonEnvironment Logon(const IConnectionLookup& lookup, std::int32_t securityLevel) const;
};

// The session environment of these options.
SessionEnvironment ReadSessionEnvironment(const OptionsStore& options);

// Option 52 alone: the console reads it again for every route, because the options dialog
// changes it while sessions run.
std::uint16_t ReadCallbackPort(const OptionsStore& options);

}  // namespace qrv
