// The named IPv4 address ranges a server search walks: their stored comma-text form, the
// addresses each range stands for, and the check that a looked-up name may become an entry's
// caption and host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/discovery/callback_filter.h"

namespace qrv {

struct SearchRange {
  std::string name;
  std::string start;  // dotted IPv4 as the operator typed it
  std::string end;

  bool operator==(const SearchRange&) const = default;
};

// The option's text: one entry per range, "name=start,end", joined as comma text. An entry
// whose value does not split into at least two parts is skipped; extra parts are ignored.
std::vector<SearchRange> ParseSearchRanges(std::string_view commaText);
std::string FormatSearchRanges(const std::vector<SearchRange>& ranges);

// Dotted decimal: "10.1.5.9".
std::string FormatIpv4(const Ipv4Octets& octets);

// The addresses of one range: the first two octets fixed, every third octet from the start's
// to the end's and, within each, every fourth octet from the start's to the end's (the same
// bounds for every third octet).
struct AddressBlock {
  std::uint8_t first = 0, second = 0;
  std::uint8_t thirdLow = 0, thirdHigh = 0;
  std::uint8_t fourthLow = 0, fourthHigh = 0;

  std::size_t Count() const noexcept {
    return std::size_t{thirdHigh - thirdLow + 1u} * std::size_t{fourthHigh - fourthLow + 1u};
  }
  std::string At(std::size_t index) const;
};

// The block of a range; nullopt (no addresses) when either bound is not a dotted IPv4
// address, the first two octets differ, or the third or fourth end octet is below the start's.
std::optional<AddressBlock> RangeBlock(std::string_view start, std::string_view end);

// The addresses of several ranges in order, taken one by one as they are needed: a /16 is
// 65,536 addresses and none of them is made before a probe asks for it.
class AddressList {
 public:
  AddressList() = default;
  explicit AddressList(const std::vector<SearchRange>& ranges);
  void Append(const AddressBlock& block);

  std::size_t Size() const noexcept { return size_; }
  bool Empty() const noexcept { return size_ == 0; }
  // The address at the index (0 <= index < Size()).
  std::string At(std::size_t index) const;

 private:
  std::vector<AddressBlock> blocks_;
  std::vector<std::size_t> firstIndex_;  // of each block
  std::size_t size_ = 0;
};

// Whether a name may stand as a host name: 1 to 253 characters, each a letter, a digit, "-",
// "_" or ".". A reverse look-up's answer that is not one (whatever a name server said) is
// dropped: it would become an entry's caption and the host the console connects to.
bool IsValidHostName(std::string_view name) noexcept;

}  // namespace qrv
