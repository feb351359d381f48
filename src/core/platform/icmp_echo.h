// One ICMP echo to an IPv4 address: through an unprivileged ICMP datagram socket where the
// system allows it, a raw socket otherwise.
#pragma once

#include <string>

#include "core/base/timeout.h"

namespace qrv::platform {

class Cancellation;

// True when an echo reply came back in time. False when the address is not IPv4, no ICMP
// socket can be opened, nothing answered, or `cancel` (may be null) was raised meanwhile:
// never an error.
bool SendIcmpEcho(const std::string& ipv4Address, Timeout timeout,
                  const Cancellation* cancel = nullptr);

// Whether this process may open an ICMP socket of either kind at all.
bool CanSendIcmpEcho();

}  // namespace qrv::platform
