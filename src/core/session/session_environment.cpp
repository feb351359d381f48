// The session environment, read from the options.
#include "core/session/session_environment.h"

#include <stdexcept>

namespace qrv {

// The resolver keeps its default, the system resolver. The lookup is held by reference, so it must
// outlive the result as well.
RouteEnvironment SessionEnvironment::Route(const IConnectionLookup& lookup) const {
  return RouteEnvironment{lookup, codePage, callbackPort};
}

LogonEnvironment SessionEnvironment::Logon(const IConnectionLookup& lookup,
                                           std::int32_t securityLevel) const {
  // Built on Route, so a logon shares the lookup, code page and callback port of every other
  // session.
  LogonEnvironment environment(Route(lookup));
  environment.securityLevel = securityLevel;
  environment.refuseWeakEncryption = refuseWeakEncryption;
  return environment;
}

SessionEnvironment ReadSessionEnvironment(const OptionsStore& options) {
  SessionEnvironment environment;
  const std::string name = options.ReadText(kOptAnsiCodePage);
  // Only std::invalid_argument is caught. An unknown name leaves codePage at its default and keeps
  // the name for the program to report, rather than failing the whole read.
  try {
    environment.codePage = platform::AnsiCodePage(name);
  } catch (const std::invalid_argument&) {
    environment.unknownCodePage = name;
  }
  environment.callbackPort = ReadCallbackPort(options);
  environment.refuseWeakEncryption = options.ReadBool(kOptRefuseWeakEncryption);
  return environment;
}

std::uint16_t ReadCallbackPort(const OptionsStore& options) {
  return static_cast<std::uint16_t>(options.ReadInt(kOptCallbackPort));
}

}  // namespace qrv
