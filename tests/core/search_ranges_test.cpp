// The search's address lists (pure: no packet is sent to any of these addresses), the stored
// form of the ranges, the host-name check and the peer host that "Add" chooses.
#include "core/discovery/search_ranges.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/discovery/server_scanner.h"
#include "support/fake_resolver.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

// Builds a one-range list named "r" and copies its addresses from index 0 up to Size() - 1, in
// list order, so a test can index any position; a range the list rejects gives an empty vector.
std::vector<std::string> Addresses(const std::string& start, const std::string& end) {
  const AddressList list({{"r", start, end}});
  std::vector<std::string> addresses;
  for (std::size_t i = 0; i < list.Size(); ++i)
    addresses.push_back(list.At(i));
  return addresses;
}

TEST(SearchRangesTest, AddressListsOfRanges) {
  struct Case {
    const char* start;
    const char* end;
    std::size_t count;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"10.1.5.0", "10.1.5.255", 256, "10.1.5.0", "10.1.5.255"},
      {"10.1.5.9", "10.1.5.9", 1, "10.1.5.9", "10.1.5.9"},
      {"10.1.0.1", "10.2.0.1", 0, "", ""},  // second octets differ
      {"10.1.0.1", "11.1.0.1", 0, "", ""},  // first octets differ
      {"192.168.1.10", "192.168.2.20", 22, "192.168.1.10", "192.168.2.20"},
      {"10.0.0.0", "10.0.255.255", 65536, "10.0.0.0", "10.0.255.255"},
      {"10.0.5.1", "10.0.4.9", 0, "", ""},                    // third octet inverted
      {"10.0.4.9", "10.0.5.1", 0, "", ""},                    // fourth octet inverted
      {"10.0.0.1", "10.0.0.0", 0, "", ""},                    // inverted by one
      {"10.0.0", "10.0.0.9", 0, "", ""},                      // three octets
      {"10.0.0.1", "10.0.0.256", 0, "", ""},                  // octet above 255
      {"host.lab", "10.0.0.9", 0, "", ""},                    // a name
      {" 10.0.0.1 ", "10.0.0.9", 9, "10.0.0.1", "10.0.0.9"},  // blanks around
      {"", "", 0, "", ""},
      {"10.0.0.-1", "10.0.0.9", 0, "", ""},
      {"10..0.1", "10.0.0.9", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " - " + c.end);
    const AddressList list({{"r", c.start, c.end}});
    // ASSERT rather than EXPECT, so At is never called with a position taken from a wrong count.
    ASSERT_EQ(list.Size(), c.count);
    if (c.count == 0) continue;
    EXPECT_EQ(list.At(0), c.first);
    EXPECT_EQ(list.At(c.count - 1), c.last);
  }
  // The fourth-octet bounds hold for every third octet.
  const auto twoBlocks = Addresses("192.168.1.10", "192.168.2.20");
  // Index 10 is the end of the 10..20 run in block 1. Index 11 jumps to .2.10 rather than .1.21,
  // which shows the fourth-octet bounds start again in each third-octet block.
  EXPECT_EQ(twoBlocks[10], "192.168.1.20");
  EXPECT_EQ(twoBlocks[11], "192.168.2.10");
}

TEST(SearchRangesTest, SeveralRangesFollowEachOtherInOrder) {
  // The invalid middle range adds no addresses and does not stop the one after it. Ranges follow
  // in the order given, not by name ("b" comes before "a"), for 2 + 0 + 2 = 4 addresses.
  const AddressList list({{"b", "10.0.0.5", "10.0.0.6"},
                          {"bad", "10.1.0.1", "10.2.0.1"},
                          {"a", "127.0.0.1", "127.0.0.2"}});
  ASSERT_EQ(list.Size(), 4u);
  EXPECT_EQ(list.At(1), "10.0.0.6");
  EXPECT_EQ(list.At(2), "127.0.0.1");
  EXPECT_EQ(list.At(3), "127.0.0.2");
}

TEST(SearchRangesTest, StoredFormRoundTrip) {
  // These names carry a comma, quotes, and leading and trailing blanks; all of them must survive
  // formatting followed by parsing.
  const std::vector<SearchRange> ranges = {
      {"Office", "10.0.0.1", "10.0.0.254"},
      {"Lab, east wing", "127.0.0.1", "127.0.0.20"},
      {"Say \"hi\"", "127.0.1.1", "127.0.1.2"},
      {"  blanks  ", "127.0.2.1", "127.0.2.9"},
  };
  const std::string text = FormatSearchRanges(ranges);
  EXPECT_EQ(text.substr(0, 29), "\"Office=10.0.0.1,10.0.0.254\",");
  EXPECT_EQ(ParseSearchRanges(text), ranges);
  EXPECT_TRUE(ParseSearchRanges("").empty());
  EXPECT_EQ(FormatSearchRanges({}), "");
}

TEST(SearchRangesTest, EntriesOfFewerThanTwoPartsAreSkippedAndExtraPartsIgnored) {
  // "One" has a single address and is dropped. "Two" has three, and only the first two are kept.
  // NoValue has no '=', and "Empty=" has no addresses, so both are dropped. Only Two and Three
  // remain.
  const auto ranges = ParseSearchRanges(
      "\"One=127.0.0.1\",\"Two=127.0.0.1,127.0.0.5,127.0.0.9\",NoValue,"
      "\"Empty=\",\"Three=127.0.0.2,127.0.0.3\"");
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], (SearchRange{"Two", "127.0.0.1", "127.0.0.5"}));
  EXPECT_EQ(ranges[1], (SearchRange{"Three", "127.0.0.2", "127.0.0.3"}));
}

TEST(SearchRangesTest, HostNameCheck) {
  // Letters, digits, hyphens, dots and underscores pass, up to 253 characters. Rejected are 254
  // characters, the empty name, blanks, ';', CR/LF, non-ASCII bytes, '/' and ':' (a port suffix).
  const std::pair<std::string, bool> cases[] = {
      {"server-1.lab.example", true},
      {"host_2", true},
      {"A", true},
      {std::string(253, 'a'), true},
      {std::string(254, 'a'), false},
      {"", false},
      {"two words", false},
      {"evil;rm", false},
      {"name\r\nline", false},
      {"caf\xc3\xa9", false},
      {"a/b", false},
      {"host:5650", false},
  };
  for (const auto& [name, valid] : cases)
    EXPECT_EQ(IsValidHostName(name), valid) << name;
}

// The typed name is kept only when it resolves to a list containing the address, anywhere in that
// list ("both" holds it second). A name that resolves elsewhere, a name the fake does not know, an
// address typed as the name, or a name with a blank all give the address.
TEST(SearchRangesTest, AddedPeerHostIsTheNameOnlyWhenItLeadsBackToTheAddress) {
  test::FakeResolver resolver;
  resolver.hosts["alpha"] = {"127.0.0.3"};
  resolver.hosts["both"] = {"127.0.0.8", "127.0.0.3"};
  resolver.hosts["elsewhere"] = {"127.0.0.7"};
  EXPECT_EQ(AddedPeerHost("alpha", "127.0.0.3", resolver), "alpha");
  EXPECT_EQ(AddedPeerHost("both", "127.0.0.3", resolver), "both");
  EXPECT_EQ(AddedPeerHost("elsewhere", "127.0.0.3", resolver), "127.0.0.3");
  EXPECT_EQ(AddedPeerHost("unknown", "127.0.0.3", resolver), "127.0.0.3");
  EXPECT_EQ(AddedPeerHost("127.0.0.3", "127.0.0.3", resolver), "127.0.0.3");
  EXPECT_EQ(AddedPeerHost("bad name", "127.0.0.3", resolver), "127.0.0.3");
}

TEST(SearchRangesTest, HostsFileResolverBothWays) {
  testing::TempFolder temp;
  const auto path = temp.Path() / "hosts";
  // Covers whole-line and trailing '#' comments, space and tab separators, a blank line, several
  // names on one line, and the same name in different case on a later line.
  std::ofstream(path) << "# test hosts\n127.0.0.3  alpha alpha.lab  # the first\n"
                         "127.0.0.9\tbeta\n\n127.0.0.4 Alpha\n";
  const platform::HostsFileResolver hosts(path.string());
  // ReverseResolve gives the first name on the line holding the address, and an empty string for
  // an address not in the file.
  EXPECT_EQ(hosts.ReverseResolve("127.0.0.3"), "alpha");
  EXPECT_EQ(hosts.ReverseResolve("127.0.0.9"), "beta");
  EXPECT_EQ(hosts.ReverseResolve("127.0.0.5"), "");
  // Resolve ignores case and collects the addresses of every matching line in file order. An
  // address literal resolves to itself, and an unknown name gives an empty list.
  EXPECT_EQ(hosts.Resolve("ALPHA"), (std::vector<std::string>{"127.0.0.3", "127.0.0.4"}));
  EXPECT_EQ(hosts.Resolve("alpha.lab"), (std::vector<std::string>{"127.0.0.3"}));
  EXPECT_EQ(hosts.Resolve("127.0.0.5"), (std::vector<std::string>{"127.0.0.5"}));
  EXPECT_TRUE(hosts.Resolve("gamma").empty());
  // A hosts file that does not exist gives empty results rather than an exception.
  EXPECT_TRUE(platform::HostsFileResolver((temp.Path() / "none").string()).Resolve("a").empty());
}

}  // namespace
}  // namespace qrv
