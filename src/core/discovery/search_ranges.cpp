// Search ranges and their addresses.
#include "core/discovery/search_ranges.h"

#include <algorithm>

#include "core/wire/delimited_text.h"

namespace qrv {

std::vector<SearchRange> ParseSearchRanges(std::string_view commaText) {
  std::vector<SearchRange> ranges;
  for (const std::string& entry : FromCommaText(commaText)) {
    const std::size_t equals = entry.find('=');
    // An entry with no "=" names no bounds and is dropped.
    if (equals == std::string::npos) continue;
    const std::vector<std::string> bounds =
        FromCommaText(std::string_view(entry).substr(equals + 1));
    if (bounds.size() < 2) continue;
    ranges.push_back({entry.substr(0, equals), bounds[0], bounds[1]});
  }
  return ranges;
}

std::string FormatSearchRanges(const std::vector<SearchRange>& ranges) {
  std::vector<std::string> entries;
  entries.reserve(ranges.size());
  for (const SearchRange& range : ranges)
    entries.push_back(range.name + "=" + range.start + "," + range.end);
  return ToCommaText(entries);
}

std::string FormatIpv4(const Ipv4Octets& octets) {
  return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
         std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

std::string AddressBlock::At(std::size_t index) const {
  // perThird is the number of fourth octets in each third octet. With fourth octets 10..12,
  // perThird is 3, so index 4 maps to third thirdLow+1 and fourth 11.
  const std::size_t perThird = std::size_t{fourthHigh - fourthLow + 1u};
  return FormatIpv4({first, second, static_cast<std::uint8_t>(thirdLow + index / perThird),
                     static_cast<std::uint8_t>(fourthLow + index % perThird)});
}

std::optional<AddressBlock> RangeBlock(std::string_view start, std::string_view end) {
  const auto s = ParseIpv4(start);
  const auto e = ParseIpv4(end);
  if (!s || !e) return std::nullopt;
  if ((*s)[0] != (*e)[0] || (*s)[1] != (*e)[1]) return std::nullopt;
  // The third and fourth octets are checked separately, because the block is a rectangle of octets
  // and not one run from start to end.
  if ((*e)[2] < (*s)[2] || (*e)[3] < (*s)[3]) return std::nullopt;
  return AddressBlock{(*s)[0], (*s)[1], (*s)[2], (*e)[2], (*s)[3], (*e)[3]};
}

AddressList::AddressList(const std::vector<SearchRange>& ranges) {
  for (const SearchRange& range : ranges)
    if (const auto block = RangeBlock(range.start, range.end)) Append(*block);
}

void AddressList::Append(const AddressBlock& block) {
  blocks_.push_back(block);
  // firstIndex_ holds the list index of each block's first address. It never decreases, since
  // size_ only grows, and that order is what the search in At relies on.
  firstIndex_.push_back(size_);
  size_ += block.Count();
}

std::string AddressList::At(std::size_t index) const {
  // upper_bound finds the first block that starts after index, so the block before it holds index.
  // For blocks of 6 and 4 addresses, firstIndex_ is {0,6}, and index 7 gives block 1, offset 1.
  const auto after = std::upper_bound(firstIndex_.begin(), firstIndex_.end(), index);
  const std::size_t block = static_cast<std::size_t>(after - firstIndex_.begin()) - 1;
  return blocks_[block].At(index - firstIndex_[block]);
}

bool IsValidHostName(std::string_view name) noexcept {
  // 253 characters is the longest a DNS name may be.
  if (name.empty() || name.size() > 253) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

}  // namespace qrv
