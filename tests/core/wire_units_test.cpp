// Integers, blocks and lines against bytes typed in from the wire layout, through whole,
// fragmented and hostile input.
#include "core/wire/wire_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/wire/memory_byte_stream.h"
#include "support/error_kind.h"

namespace qrv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Runs f and returns the kind of the qrv::Error it throws (fails if it throws none).
using test::ErrorKindOf;

TEST(WireUnitsTest, IntegersAreFourBytesMostSignificantFirst) {
  const struct {
    std::int32_t value;
    Bytes wire;
  } cases[] = {
      {1, {0x00, 0x00, 0x00, 0x01}},         {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0, {0x00, 0x00, 0x00, 0x00}},         {0x12345678, {0x12, 0x34, 0x56, 0x78}},
      {INT32_MIN, {0x80, 0x00, 0x00, 0x00}}, {777, {0x00, 0x00, 0x03, 0x09}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    MemoryByteStream out;
    SendInteger(out, c.value);
    EXPECT_EQ(out.Output(), c.wire);
    MemoryByteStream in(c.wire);
    in.SetMaxChunk(1);
    EXPECT_EQ(ReceiveInteger(in), c.value);
  }
}

TEST(WireUnitsTest, BlocksAreALengthThenTheBytes) {
  MemoryByteStream out;
  SendBlock(out, ByteBuffer());  // an empty buffer is four zero bytes and nothing else
  EXPECT_EQ(out.Output(), (Bytes{0, 0, 0, 0}));

  out.ClearOutput();
  ByteBuffer buffer(std::string_view("abc"));
  buffer.Seek(2);  // the whole buffer goes, whatever its position
  SendBlock(out, buffer);
  EXPECT_EQ(out.Output(), (Bytes{0, 0, 0, 3, 'a', 'b', 'c'}));
}

TEST(WireUnitsTest, LargeBlocksGoWhole) {
  std::string big(100'000, 'x');
  big[0] = 'a';
  big.back() = 'z';
  MemoryByteStream out;
  SendBlock(out, ByteBuffer(std::string_view(big)));
  ASSERT_EQ(out.Output().size(), 4 + big.size());
  EXPECT_EQ(Bytes(out.Output().begin(), out.Output().begin() + 4), (Bytes{0x00, 0x01, 0x86, 0xA0}));

  MemoryByteStream in(out.Output());
  in.SetMaxChunk(777);
  ByteBuffer received;
  ReceiveBlock(in, received, kMaxBlockLength);
  EXPECT_EQ(received.ToString(), big);
}

TEST(WireUnitsTest, ReceiveBlockWritesAtThePositionAndLeavesItAfterTheBytes) {
  MemoryByteStream in(Bytes{0, 0, 0, 2, 'x', 'y', 0, 0, 0, 0});
  ByteBuffer buffer(std::string_view("abcd"));
  buffer.Seek(1);
  ReceiveBlock(in, buffer, 16);
  EXPECT_EQ(buffer.ToString(), "axyd");
  EXPECT_EQ(buffer.Position(), 3u);
  ReceiveBlock(in, buffer, 16);  // an empty block changes nothing
  EXPECT_EQ(buffer.ToString(), "axyd");
}

TEST(WireUnitsTest, HostileBlockLengthsAreRejectedBeforeAllocating) {
  const struct {
    const char* name;
    Bytes wire;
    std::size_t limit;
    ErrorKind expected;
  } cases[] = {
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFE}, kMaxBlockLength, ErrorKind::kProtocolError},
      {"over the caller's limit", {0, 0, 0, 17}, 16, ErrorKind::kProtocolError},
      {"over the global limit",
       {0x7F, 0xFF, 0xFF, 0xFF},
       kMaxBlockLength,
       ErrorKind::kProtocolError},
      {"announced but cut short",
       {0x01, 0x00, 0x00, 0x00, 'a'},
       kMaxBlockLength,
       ErrorKind::kConnectionClosed},
      {"length cut short", {0, 0}, kMaxBlockLength, ErrorKind::kConnectionClosed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteStream in(c.wire);
    ByteBuffer buffer;
    EXPECT_EQ(ErrorKindOf([&] { ReceiveBlock(in, buffer, c.limit); }), c.expected);
    // A 16 MiB announcement that delivers one byte must not have grown the buffer to 16 MiB.
    EXPECT_LE(buffer.Capacity(), 2u * 1024 * 1024);
    EXPECT_LE(buffer.Size(), 1u);
  }
}

TEST(WireUnitsTest, LinesAreAsciiWithCrLf) {
  const struct {
    const char* name;
    std::string text;
    std::string wire;
  } cases[] = {
      {"plain", "{1B2C}", "{1B2C}\r\n"},
      {"empty", "", "\r\n"},
      {"latin letter", "caf\xC3\xA9", "caf?\r\n"},
      {"character beyond U+FFFF is two code units", "a\xF0\x9F\x98\x80z", "a??z\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteStream out;
    SendLine(out, c.text);
    EXPECT_EQ(out.Output(), B(c.wire));
  }
  MemoryByteStream out;
  EXPECT_EQ(ErrorKindOf([&] { SendLine(out, "two\nlines"); }), ErrorKind::kProtocolError);
  EXPECT_EQ(ErrorKindOf([&] { SendLine(out, "cr\rinside"); }), ErrorKind::kProtocolError);
  EXPECT_TRUE(out.Output().empty());
}

TEST(WireUnitsTest, ReceiveLineAcceptsLfOrCrLf) {
  MemoryByteStream in(std::string_view("abc\nabc\r\n\r\na\rb\r\n\xE9t\xE9\n"));
  in.SetMaxChunk(1);
  EXPECT_EQ(ReceiveLine(in), "abc");
  EXPECT_EQ(ReceiveLine(in), "abc");
  EXPECT_EQ(ReceiveLine(in), "");
  EXPECT_EQ(ReceiveLine(in), "a\rb");  // only a CR right before the LF goes
  EXPECT_EQ(ReceiveLine(in), "?t?");
  EXPECT_EQ(ErrorKindOf([&] { ReceiveLine(in); }), ErrorKind::kConnectionClosed);
}

TEST(WireUnitsTest, ReceiveLineEnforcesTheLengthLimit) {
  const std::string longest(kMaxLineLength, 'x');
  MemoryByteStream in(longest + "\r\n" + longest + "\n" + longest + "x\r\n");
  EXPECT_EQ(ReceiveLine(in), longest);
  EXPECT_EQ(ReceiveLine(in), longest);
  EXPECT_EQ(ErrorKindOf([&] { ReceiveLine(in); }), ErrorKind::kProtocolError);

  // An endless line stops being read soon after the limit.
  MemoryByteStream endless(std::string(10 * kMaxLineLength, 'y'));
  EXPECT_EQ(ErrorKindOf([&] { ReceiveLine(endless); }), ErrorKind::kProtocolError);
  EXPECT_GT(endless.UnreadInput(), 8 * kMaxLineLength);
}

}  // namespace
}  // namespace qrv
