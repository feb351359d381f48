// The route prologue against bytes typed in from its layout, and hostile prologues.
#include "core/session/route_prologue.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/wire/memory_byte_stream.h"

namespace qrv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins string_views byte for byte; the sv literals keep their embedded NUL bytes.
Bytes Concat(std::initializer_list<std::string_view> parts) {
  Bytes out;
  for (const auto part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

const platform::AnsiCodePage kCodePage;

const HopLine kTarget{"{T}", "127.0.0.2", 5650, ""};
const HopLine kHop{"{H}", "127.0.0.3", 5651, "dG9rZW4="};

// A prologue is a big-endian 1, then the big-endian route code: 2 for direct, 1 for cascade, 4 for
// callback. Callback then adds its identifier line. Routes with hops give a big-endian byte count
// and CRLF-ended lines. The count 0x32 = 50 is 21 bytes for the target line plus 29 for the hop
// line.
TEST(RoutePrologueTest, BytesOfEachRoute) {
  using namespace std::string_view_literals;
  const struct {
    const char* name;
    RoutePrologue prologue;
    Bytes wire;
  } cases[] = {
      {"direct", {RouteCode::kDirect, "", {}}, Concat({"\0\0\0\1\0\0\0\2"sv})},
      {"cascade through one hop",
       {RouteCode::kCascade, "", {kTarget, kHop}},
       Concat({"\0\0\0\1\0\0\0\1"sv, "\0\0\0\x32"sv, "{T},127.0.0.2,5650,\r\n"sv,
               "{H},127.0.0.3,5651,dG9rZW4=\r\n"sv})},
      {"callback to the target itself",
       {RouteCode::kCallback, "{I}", {kTarget}},
       Concat({"\0\0\0\1\0\0\0\4"sv, "{I}\r\n"sv, "\0\0\0\x15"sv, "{T},127.0.0.2,5650,\r\n"sv})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteStream out;
    WriteRoutePrologue(out, c.prologue, kCodePage);
    EXPECT_EQ(out.Output(), c.wire);
    MemoryByteStream in(c.wire);
    // Reads come in pieces of at most 3 bytes, so the reader must collect partial reads. The
    // unread count of 0 then shows it consumed exactly the prologue.
    in.SetMaxChunk(3);
    EXPECT_EQ(ReadRoutePrologue(in, kCodePage), c.prologue);
    EXPECT_EQ(in.UnreadInput(), 0u);
  }
}

TEST(RoutePrologueTest, HopItemsWithSpacesOrCommasAreQuoted) {
  const HopLine odd{"{X}", "my host,with comma", 1, "a\"b"};
  const ByteBuffer block = EncodeHopList({odd}, kCodePage);
  // A comma in the host forces quotes, and the token's inner quote is doubled inside quotes. The
  // plain port stays bare.
  EXPECT_EQ(block.ToString(), "{X},\"my host,with comma\",1,\"a\"\"b\"\r\n");
  EXPECT_EQ(DecodeHopList(block.Bytes(), kCodePage), std::vector<HopLine>{odd});
}

TEST(RoutePrologueTest, HostileProloguesAreProtocolErrors) {
  using namespace std::string_view_literals;
  const struct {
    const char* name;
    Bytes wire;
  } cases[] = {
      {"wrong marker", Concat({"\0\0\0\2\0\0\0\2"sv})},
      {"unknown route", Concat({"\0\0\0\1\0\0\0\3"sv})},
      {"three items", Concat({"\0\0\0\1\0\0\0\1"sv, "\0\0\0\x0D"sv, "{T},h,5650\r\n"sv, "x"sv})},
      {"port not a number", Concat({"\0\0\0\1\0\0\0\1"sv, "\0\0\0\x0A"sv, "{T},h,x,\r\n"sv})},
      {"port out of range", Concat({"\0\0\0\1\0\0\0\1"sv, "\0\0\0\x0E"sv, "{T},h,65536,\r\n"sv})},
      {"hop list too long", Concat({"\0\0\0\1\0\0\0\1"sv, "\0\x01\0\x01"sv})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteStream in(c.wire);
    // Only Error is caught, so any other exception type escapes and fails the test.
    try {
      ReadRoutePrologue(in, kCodePage);
      ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::kProtocolError) << error.what();
    }
  }
}

}  // namespace
}  // namespace qrv
