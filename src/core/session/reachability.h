// Whether a computer is on (one ICMP echo), its MAC address from the neighbour table, and
// the wake-on-LAN magic packet that switches it on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/timeout.h"
#include "core/platform/tcp_socket.h"

namespace qrv {

inline constexpr Timeout kPingTimeout = std::chrono::seconds(5);

// Where magic packets go unless a caller says otherwise: the limited broadcast address.
struct MagicPacketDestination {
  std::string address = "255.255.255.255";
  std::uint16_t port = 2050;
};

// The last IPv4 address the name resolves to, as dotted text; the name trimmed of blanks
// when it does not resolve (so an address given as text passes through).
std::string ResolveHost(const std::string& name,
                        const platform::IHostResolver& resolver = platform::SystemResolver());

// True when the computer answered one ICMP echo within the timeout, which the name look-up
// counts against too. A name that does not resolve, ICMP being unavailable, or `cancel`
// (may be null) raised meanwhile gives false at once, never an error.
bool PingHost(const std::string& host,
              const platform::IHostResolver& resolver = platform::SystemResolver(),
              Timeout timeout = kPingTimeout, const platform::Cancellation* cancel = nullptr);

// The MAC address of the host from the system's neighbour table, as 12 upper-case hex digits
// without separators; empty when the table has none.
std::string LookupMac(const std::string& host,
                      const platform::IHostResolver& resolver = platform::SystemResolver());

// The MAC address a server sends in its logon answer, as it is kept in FMAC: twelve
// hexadecimal digits as sent, or six pairs separated by "-" or ":" without the separators
// (blanks around it trimmed). Anything else (empty included) is no MAC address: nothing from
// the server but an address goes into the entry.
std::optional<std::string> MacFromServerLine(std::string_view line);

inline constexpr std::size_t kMagicPacketSize = 102;

// Six FF bytes, then the MAC sixteen times. The text (trimmed) must be longer than 11
// characters and start with 12 hexadecimal digits; a MAC with separators is refused.
std::optional<std::array<std::uint8_t, kMagicPacketSize>> BuildMagicPacket(const std::string& mac);

// Sends the magic packet as one UDP datagram with broadcast allowed; false when the text is
// not a MAC or nothing was sent.
bool SendMagicPacket(const std::string& mac, const MagicPacketDestination& destination = {});

class TQRVConnection;

// Wakes an entry's computer: the MAC from the neighbour table for its PeerHost (stored in
// FMAC when found), else the stored FMAC. False when neither is known or nothing was sent.
bool SendWakeOnLan(TQRVConnection& entry, const MagicPacketDestination& destination = {},
                   const platform::IHostResolver& resolver = platform::SystemResolver());

}  // namespace qrv
