// The kernel's neighbour (ARP) table: the MAC address the system knows for an IPv4 address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qrv::platform {

using MacAddress = std::array<std::uint8_t, 6>;

// Looks the address up in the system's table (/proc/net/arp on Linux).
std::optional<MacAddress> LookupNeighbour(const std::string& ipv4Address);

// The same look-up in a table in the /proc/net/arp text form; only complete entries count.
std::optional<MacAddress> FindInArpTable(std::string_view table, const std::string& ipv4Address);

}  // namespace qrv::platform
