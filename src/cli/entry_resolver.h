// ENTRY on the command line: an entry's internal ID, its caption (any case, blanks around
// it ignored), or host[:port] for a server that is not in the address book.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qrv {
class TQRVConnection;
class TQRVConnectionManager;
class OptionsStore;
}  // namespace qrv

namespace qrv::cli {

struct HostAndPort {
  std::string host;
  std::optional<int> port;
};

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address; nullopt when the text
// cannot name a host (blanks, characters no host name or address has, a bad port).
std::optional<HostAndPort> ParseHostAndPort(std::string_view text);

// Whether the text can be a host name or an IP address (without a port).
bool IsHostText(std::string_view text);

enum class EntryScope {
  kAddressBook,  // only entries of the address book
  kAnyServer,    // also host[:port] of a server not in the address book
};

struct ResolvedEntry {
  std::shared_ptr<TQRVConnection> record;
  bool inAddressBook = false;  // false: a record made for host[:port], not added anywhere
};

// Finds what ENTRY names, in this order: an internal ID (exactly, or a GUID in another
// case), a caption, host[:port]. Throws UsageError when a caption names several entries,
// CliError(kFailed) when nothing matches in scope. A record made for host[:port] has the
// options' defaults of a new entry (the port from option 20 unless given).
ResolvedEntry ResolveEntry(const TQRVConnectionManager& addressBook, const OptionsStore& options,
                           std::string_view text, EntryScope scope);

}  // namespace qrv::cli
