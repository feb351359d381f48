// The callback listener's IP filter.
#include "core/discovery/callback_filter.h"

#include <charconv>

namespace qrv {
namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<Ipv4Octets> ParseIpv4(std::string_view text) {
  text = Trimmed(text);
  Ipv4Octets octets{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t dot = i < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos || dot == 0 || dot > 3) return std::nullopt;
    const std::string_view part = text.substr(0, dot);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size() || value > 255) {
      return std::nullopt;
    }
    octets[i] = static_cast<std::uint8_t>(value);
    text = dot < text.size() ? text.substr(dot + 1) : std::string_view{};
  }
  return octets;
}

CallbackFilterEntry CallbackFilterEntry::Parse(std::string_view text) {
  CallbackFilterEntry entry;
  entry.text = std::string(text);
  if (Trimmed(text).empty()) return entry;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t semicolon = text.find(';', begin);
    entry.parts.emplace_back(text.substr(begin, semicolon - begin));
    if (semicolon == std::string_view::npos) break;
    begin = semicolon + 1;
  }
  return entry;
}

bool CallbackFilterEntry::Matches(const Ipv4Octets& address) const {
  if (parts.size() == 1) {
    const auto single = ParseIpv4(parts[0]);
    return single && *single == address;
  }
  if (parts.size() != 2) return false;
  const auto start = ParseIpv4(parts[0]);
  const auto end = ParseIpv4(parts[1]);
  if (!start || !end) return false;
  // Each octet on its own: 10.0.0.1;10.0.5.9 does not hold 10.0.3.200.
  for (std::size_t i = 0; i < 4; ++i) {
    if (address[i] < (*start)[i] || address[i] > (*end)[i]) return false;
  }
  return true;
}

std::string CallbackFilterEntry::DisplayText() const {
  if (parts.size() == 1) return std::string(Trimmed(parts[0]));
  if (parts.size() == 2) {
    return std::string(Trimmed(parts[0])) + " ... " + std::string(Trimmed(parts[1]));
  }
  return {};
}

bool CallbackFilter::IsCallbackAllowed(std::string_view peerAddress) const {
  const std::string address = PlainPeerAddress(Trimmed(peerAddress));
  if (address == "127.0.0.1" || address == "localhost") return true;
  const auto octets = ParseIpv4(address);
  if (!octets) return false;
  const auto listed = [&](const std::vector<std::string>& list) {
    for (const std::string& text : list) {
      if (CallbackFilterEntry::Parse(text).Matches(*octets)) return true;
    }
    return false;
  };
  switch (type) {
    case CallbackPermissions::kBlackList:
      return !listed(blackList);
    case CallbackPermissions::kWhiteList:
      return listed(whiteList);
  }
  return false;
}

FilterEntryCheck MakeFilterEntry(bool single, std::string_view first, std::string_view last,
                                 std::string& entry) {
  const auto start = ParseIpv4(first);
  if (single) {
    if (!start) return FilterEntryCheck::kWrongIp;
    entry = std::string(Trimmed(first));
    return FilterEntryCheck::kOk;
  }
  const auto end = ParseIpv4(last);
  if (!start || !end || !(*start < *end)) return FilterEntryCheck::kWrongRange;
  entry = std::string(Trimmed(first)) + ";" + std::string(Trimmed(last));
  return FilterEntryCheck::kOk;
}

std::string PlainPeerAddress(std::string_view address) {
  constexpr std::string_view kMapped = "::ffff:";
  if (address.size() > kMapped.size() && address.substr(0, kMapped.size()) == kMapped &&
      address.find('.') != std::string_view::npos) {
    address.remove_prefix(kMapped.size());
  }
  return std::string(address);
}

bool IsLoopbackPeer(std::string_view address) {
  const std::string plain = PlainPeerAddress(Trimmed(address));
  if (plain == "::1" || plain == "0:0:0:0:0:0:0:1") return true;
  const auto octets = ParseIpv4(plain);
  return octets && (*octets)[0] == 127;
}

}  // namespace qrv
