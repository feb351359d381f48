// The neighbour table as Linux shows it in /proc/net/arp:
//   IP address       HW type     Flags       HW address            Mask     Device
//   192.0.2.1        0x1         0x2         52:54:00:12:34:56     *        eth0
#include <fstream>
#include <sstream>

#include "core/platform/neighbour_table.h"

namespace qrv::platform {
namespace {

// ATF_COM: the entry is complete (an address was learnt), not a pending request.
constexpr unsigned kCompleteFlag = 0x2;

std::optional<MacAddress> ParseMac(const std::string& text) {
  MacAddress mac{};
  if (text.size() != 17) return std::nullopt;
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0 && text[3 * i - 1] != ':') return std::nullopt;
    unsigned value = 0;
    std::istringstream in(text.substr(3 * i, 2));
    if (!(in >> std::hex >> value)) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(value);
  }
  return mac;
}

}  // namespace

std::optional<MacAddress> FindInArpTable(std::string_view table, const std::string& ipv4Address) {
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string ip, type, flags, hw;
    if (!(fields >> ip >> type >> flags >> hw) || ip != ipv4Address) continue;
    unsigned flagBits = 0;
    std::istringstream(flags) >> std::hex >> flagBits;
    if ((flagBits & kCompleteFlag) == 0) continue;
    if (auto mac = ParseMac(hw)) return mac;
  }
  return std::nullopt;
}

std::optional<MacAddress> LookupNeighbour(const std::string& ipv4Address) {
  std::ifstream file("/proc/net/arp");
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  return FindInArpTable(text.str(), ipv4Address);
}

}  // namespace qrv::platform
