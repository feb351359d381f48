// Names from a file in the hosts format.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "core/platform/tcp_socket.h"

namespace qrv::platform {
namespace {

// Equal lengths, then compared character by character after tolower, so "NAS.lan" matches
// "nas.LAN".
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Only a shape test: any colon counts as IPv6, else only digits and dots. The text is not checked
// further.
bool IsNumeric(const std::string& host) {
  return !host.empty() &&
         (host.find(':') != std::string::npos || std::all_of(host.begin(), host.end(), [](char c) {
            return c == '.' || std::isdigit(static_cast<unsigned char>(c));
          }));
}

}  // namespace

HostsFileResolver::HostsFileResolver(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string address;
    if (!(words >> address)) continue;
    std::string name;
    while (words >> name)
      entries_.emplace_back(address, name);
  }
}

std::vector<std::string> HostsFileResolver::Resolve(const std::string& host) const {
  // Numeric hosts come back as given, without a look-up.
  if (IsNumeric(host)) return {host};
  std::vector<std::string> addresses;
  // Every matching line counts, in file order, each address kept once.
  for (const auto& [address, name] : entries_)
    if (SameName(name, host) &&
        std::find(addresses.begin(), addresses.end(), address) == addresses.end())
      addresses.push_back(address);
  return addresses;
}

std::string HostsFileResolver::ReverseResolve(const std::string& ipv4Address) const {
  // The first entry with that address gives the answer, which is the first name on its first line.
  // Empty when there is none.
  for (const auto& [address, name] : entries_)
    if (address == ipv4Address) return name;
  return {};
}

}  // namespace qrv::platform
