// Resolving ENTRY arguments.
#include "cli/entry_resolver.h"

#include <algorithm>

#include "cli/cli_error.h"
#include "cli/command_arguments.h"
#include "core/addressbook/caption_compare.h"
#include "core/addressbook/connection_manager.h"
#include "core/addressbook/uid.h"

namespace qrv::cli {
namespace {

// The characters a host name may have here: ASCII letters, digits, '.', '-' and '_'.
bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// Only the colon count and the characters are checked, not the groups. Example: "fe80::1%eth0" has
// two colons, the address "fe80::1" is all hex digits and colons, and the zone "eth0" passes
// IsHostText, so the result is true. "host:80" has one colon and gives false.
bool IsIpv6Text(std::string_view text) {
  // At least two colons: "host:port" is not an address.
  if (std::count(text.begin(), text.end(), ':') < 2) return false;
  // An address, with an optional zone ("fe80::1%eth0").
  const std::size_t zone = text.find('%');
  const std::string_view address = text.substr(0, zone);
  return !address.empty() && std::all_of(address.begin(), address.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
  }) && (zone == std::string_view::npos || IsHostText(text.substr(zone + 1)));
}

// Only ASCII a–z change case; every other byte is copied unchanged.
std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

}  // namespace

// Texts of up to 255 characters qualify; "fe80::1" fails the host-character test because of its
// colons and then passes through IsIpv6Text.
bool IsHostText(std::string_view text) {
  if (text.empty() || text.size() > 255) return false;
  return std::all_of(text.begin(), text.end(), IsHostChar) || IsIpv6Text(text);
}

// Traces: "[::1]:8080" gives host "::1" and port text "8080". "host:22" has exactly one colon and
// is split at it. A bare "::1" has more than one colon, so it is taken whole as the host with no
// port. "[::1]:" and "host:" are rejected for an empty port, and "[]" for an empty address.
std::optional<HostAndPort> ParseHostAndPort(std::string_view text) {
  HostAndPort parsed;
  std::string_view portText;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parsed.host = std::string(text.substr(1, close - 1));
    if (!IsIpv6Text(parsed.host)) return std::nullopt;
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      portText = rest.substr(1);
      if (portText.empty()) return std::nullopt;
    }
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    const std::size_t colon = text.find(':');
    parsed.host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
    if (portText.empty()) return std::nullopt;
  } else {
    parsed.host = std::string(text);
  }
  if (!IsHostText(parsed.host)) return std::nullopt;
  if (!portText.empty()) {
    // When the port text cannot be parsed, the whole text is rejected, not just the port.
    parsed.port = ParsePort(portText);
    if (!parsed.port) return std::nullopt;
  }
  return parsed;
}

ResolvedEntry ResolveEntry(const TQRVConnectionManager& addressBook, const OptionsStore& options,
                           std::string_view text, EntryScope scope) {
  // The matching order is fixed: an exact internal ID, then a UID in any case, then a caption,
  // then host[:port]. A caption that is also a valid host is therefore never treated as a new
  // server.
  const std::string_view trimmed = TrimmedText(text);
  if (trimmed.empty()) throw UsageError("ENTRY is empty");
  if (auto record = addressBook.ConnectionByInternalID(trimmed)) return {record, true};
  // The text is upper-cased before IsUID, and each record's ID is upper-cased too, so the
  // comparison ignores ASCII case on both sides.
  if (IsUID(UpperAscii(trimmed))) {
    const std::string upper = UpperAscii(trimmed);
    for (const auto& record : addressBook.Connections()) {
      if (UpperAscii(record->FInternalID) == upper) return {record, true};
    }
  }
  const auto byCaption = addressBook.ConnectionsByCaption(trimmed);
  if (byCaption.size() == 1) return {byCaption.front(), true};
  // Several matches are a usage error that lists their IDs, comma-separated, so the user can pick
  // one.
  if (byCaption.size() > 1) {
    std::string ids;
    for (const auto& record : byCaption)
      ids += (ids.empty() ? "" : ", ") + record->FInternalID;
    throw UsageError("\"" + std::string(trimmed) + "\" names " + std::to_string(byCaption.size()) +
                     " entries; give one of their IDs: " + ids);
  }
  // Only with kAnyServer; the record is new, not added to the book, and its caption is the text as
  // typed.
  if (scope == EntryScope::kAnyServer) {
    if (const std::optional<HostAndPort> server = ParseHostAndPort(trimmed)) {
      auto record = addressBook.NewConnection();
      // The defaults are applied before the Edit, so a typed port overrides the default one.
      record->ResetDefaultOptions(options);
      record->Edit([&](ConnectionSettings& settings) {
        settings.Caption = std::string(trimmed);
        settings.PeerHost = server->host;
        if (server->port) settings.FPort = *server->port;
      });
      return {record, false};
    }
  }
  throw CliError(ExitStatus::kFailed,
                 "no entry \"" + std::string(trimmed) + "\" in the address book");
}

}  // namespace qrv::cli
