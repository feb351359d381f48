// Ping, MAC look-up and wake-on-LAN.
#include "core/session/reachability.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/base/error.h"
#include "core/platform/icmp_echo.h"
#include "core/platform/neighbour_table.h"
#include "core/platform/udp_socket.h"

namespace qrv {
namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool IsIpv4(const std::string& text) {
  int dots = 0;
  for (const char c : text) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

// Gives the value 0 to 15 of a hex digit in either case, or -1 for any other character, so callers
// reject on a negative result.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Keeps the resolver's results in their order and drops every entry that fails IsIpv4, such as
// IPv6 texts. The vector is taken by value so the kept strings can be moved.
std::vector<std::string> OnlyIpv4(std::vector<std::string> resolved) {
  std::vector<std::string> addresses;
  for (std::string& address : resolved) {
    if (IsIpv4(address)) addresses.push_back(std::move(address));
  }
  return addresses;
}

// A name that already reads as an address never reaches the resolver.
std::vector<std::string> Ipv4Addresses(const std::string& name,
                                       const platform::IHostResolver& resolver) {
  const std::string trimmed = Trim(name);
  if (IsIpv4(trimmed)) return {trimmed};
  return OnlyIpv4(resolver.Resolve(trimmed));
}

}  // namespace

std::string ResolveHost(const std::string& name, const platform::IHostResolver& resolver) {
  const std::vector<std::string> addresses = Ipv4Addresses(name, resolver);
  // When several addresses come back, the last one is used. When none does, the trimmed name
  // itself is returned, so callers that need an address must test the result with IsIpv4.
  return addresses.empty() ? Trim(name) : addresses.back();
}

bool PingHost(const std::string& host, const platform::IHostResolver& resolver, Timeout timeout,
              const platform::Cancellation* cancel) {
  // The look-up and the echo share the timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The deadline is fixed before the look-up, so time spent resolving shortens the echo wait: with
  // 5 s and a 2 s look-up, the echo gets about 3 s.
  const std::string trimmed = Trim(host);
  std::vector<std::string> addresses;
  if (IsIpv4(trimmed)) {
    addresses.push_back(trimmed);
  } else {
    try {
      addresses = OnlyIpv4(platform::ResolveWithin(resolver, trimmed, timeout, cancel));
    } catch (const Error&) {
      return false;  // not found in time, or cancelled
    }
  }
  if (addresses.empty()) return false;  // the unresolved name's 0.0.0.0 never answers
  // The remaining time is measured after the look-up; nothing is left means no echo is sent.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  // Only the first resolved address is pinged.
  return platform::SendIcmpEcho(addresses.front(), left, cancel);
}

std::string LookupMac(const std::string& host, const platform::IHostResolver& resolver) {
  const std::string address = ResolveHost(host, resolver);
  // An unresolved name comes back from ResolveHost unchanged, and this check keeps it away from
  // the neighbour table.
  if (!IsIpv4(address)) return {};
  const auto mac = platform::LookupNeighbour(address);
  if (!mac) return {};
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Each byte becomes two upper-case hex digits, high half first: 0x1A gives "1A".
  for (const std::uint8_t byte : *mac) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

std::optional<std::string> MacFromServerLine(std::string_view line) {
  const std::string text = Trim(std::string(line));
  const auto hex = [](char c) { return HexValue(c) >= 0; };
  if (text.size() == 12) {
    // Twelve characters must all be hex digits and are kept as sent, case included.
    if (!std::all_of(text.begin(), text.end(), hex)) return std::nullopt;
    return text;
  }
  // The other accepted form is 17 characters: six pairs and five separators, all equal to the one
  // at index 2.
  if (text.size() != 17 || (text[2] != '-' && text[2] != ':')) return std::nullopt;
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Indexes 2, 5, 8, 11 and 14 are the separators. "00-1a-2B-3c-4D-5e" gives "001a2B3c4D5e",
    // while "00-1a:2B-3c-4D-5e" fails at index 5.
    if (i % 3 == 2) {
      if (text[i] != text[2]) return std::nullopt;
    } else {
      if (!hex(text[i])) return std::nullopt;
      digits += text[i];
    }
  }
  return digits;
}

std::optional<std::array<std::uint8_t, kMagicPacketSize>> BuildMagicPacket(const std::string& mac) {
  const std::string text = Trim(mac);
  // More than 11 characters guarantees indexes 0 to 11 exist; only those twelve are read as the
  // MAC.
  if (text.size() <= 11) return std::nullopt;
  std::array<std::uint8_t, 6> bytes{};
  for (std::size_t i = 0; i < 6; ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  std::array<std::uint8_t, kMagicPacketSize> packet;
  // The first six bytes stay FF, and the sixteen copies fill offsets 6 to 101: 6 + 16 × 6 = 102.
  packet.fill(0xFF);
  for (std::size_t repeat = 0; repeat < 16; ++repeat) {
    std::copy(bytes.begin(), bytes.end(), packet.begin() + 6 + 6 * repeat);
  }
  return packet;
}

bool SendMagicPacket(const std::string& mac, const MagicPacketDestination& destination) {
  const auto packet = BuildMagicPacket(mac);
  if (!packet) return false;
  // Exceptions from creating or using the socket turn into false; the last argument allows sending
  // to a broadcast address.
  try {
    platform::UdpSocket socket;
    return socket.SendTo(destination.address, destination.port, *packet, true);
  } catch (const std::exception&) {
    return false;
  }
}

bool SendWakeOnLan(TQRVConnection& entry, const MagicPacketDestination& destination,
                   const platform::IHostResolver& resolver) {
  // The neighbour-table look-up runs before the record's lock is taken, so the lock is not held
  // across it.
  const std::string found = LookupMac(entry.Settings()->PeerHost, resolver);
  std::string mac;
  {
    const auto held = entry.ScopedLock();
    if (!found.empty()) entry.SetMAC(held, found);  // a fresh answer replaces the stored one
    mac = entry.MAC(held);
  }
  // When neither a fresh nor a stored MAC exists, nothing is sent.
  if (mac.empty()) return false;
  return SendMagicPacket(mac, destination);
}

}  // namespace qrv
