// The file-transfer messages against bytes typed in from the message tables: the plain text
// inside each encrypted block is compared, and blocks the server would send are made from
// hand-typed plain text with the block cipher alone.
#include "core/filetransfer/ftp_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/base/error.h"
#include "core/wire/block_cipher.h"
#include "core/wire/memory_byte_stream.h"
#include "support/error_kind.h"
#include "support/hex_bytes.h"

namespace qrv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ErrorKindOf;
using test::HexBytes;

SessionKeyHandle Key() {
  static const SessionKeyHandle key =
      std::make_shared<SessionKey>(SessionCipher::kRc4_40, HexBytes("0102030405"));
  return key;
}

// The plain text of the one block the stream holds: its length, then the decrypted bytes.
Bytes PlainOfBlock(const Bytes& wire) {
  EXPECT_GE(wire.size(), 4u);
  const std::size_t length =
      (std::size_t{wire[0]} << 24) | (wire[1] << 16) | (wire[2] << 8) | wire[3];
  EXPECT_EQ(wire.size(), 4 + length);
  ByteBuffer block(std::span<const std::uint8_t>(wire).subspan(4));
  EXPECT_TRUE(DecryptBlock(Key(), block));
  return block.ToVector();
}

// A block as the server sends it: the length, then the plain text encrypted.
Bytes BlockOf(const Bytes& plain) {
  ByteBuffer block(plain);
  EXPECT_TRUE(EncryptBlock(Key(), block));
  Bytes wire(4 + block.Size());
  for (int i = 0; i < 4; ++i)
    wire[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(block.Size() >> (24 - 8 * i));
  std::copy(block.Bytes().begin(), block.Bytes().end(), wire.begin() + 4);
  return wire;
}

TEST(FtpCodecTest, ListBlocksAreAMarkThenUtf16LinesEachEndedByCrLf) {
  const struct {
    const char* name;
    std::vector<std::string> items;
    const char* plain;
  } cases[] = {
      {"no items", {}, "FFFE"},
      {"one path", {"C:\\"}, "FFFE 4300 3A00 5C00 0D000A00"},
      {"two lines, the last ended too", {"a", ""}, "FFFE 6100 0D000A00 0D000A00"},
      {"non-ASCII", {"\xC3\xA9"}, "FFFE E900 0D000A00"},
      {"beyond the BMP", {"\xF0\x9F\x98\x80"}, "FFFE 3DD8 00DE 0D000A00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteStream out;
    ASSERT_TRUE(SendListBlock(out, Key(), c.items));
    EXPECT_EQ(PlainOfBlock(out.Output()), HexBytes(c.plain));
    MemoryByteStream in(BlockOf(HexBytes(c.plain)));
    in.SetMaxChunk(3);
    EXPECT_EQ(ReceiveListBlock(in, Key()), c.items);
  }
}

TEST(FtpCodecTest, ListReadersAcceptEveryLineEnd) {
  const struct {
    const char* name;
    const char* plain;
    std::vector<std::string> items;
  } cases[] = {
      {"lone LF and lone CR", "FFFE 6100 0A00 6200 0D00 6300", {"a", "b", "c"}},
      {"last line without an end", "FFFE 6100 0D000A00 6200", {"a", "b"}},
      {"empty text", "", {}},
      {"no mark: UTF-8", "61 C3A9 0D0A 62", {"a\xC3\xA9", "b"}},
      {"UTF-8 mark", "EFBBBF 61", {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadTextList(HexBytes(c.plain)), c.items);
  }
}

// A list ends at the item cap: a block of line ends alone must not make tens of millions of
// items. One item more than the cap is refused, from a block as from plain text.
TEST(FtpCodecTest, AListHoldsAtMostTheItemCap) {
  const auto lines = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
      text += "\n";
    return Bytes(text.begin(), text.end());
  };
  const auto exact = ReadTextList(lines(kMaxListItems));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), kMaxListItems);
  EXPECT_FALSE(ReadTextList(lines(kMaxListItems + 1)));
  EXPECT_FALSE(ReadTextList(lines(3), 2));
  MemoryByteStream in(BlockOf(lines(kMaxListItems + 1)));
  EXPECT_EQ(ReceiveListBlock(in, Key()), std::nullopt);
}

TEST(FtpCodecTest, TextBlocksAreUtf16WithoutMarkOrEnd) {
  MemoryByteStream out;
  ASSERT_TRUE(SendTextBlock(out, Key(), "a;1"));
  EXPECT_EQ(PlainOfBlock(out.Output()), HexBytes("6100 3B00 3100"));
  MemoryByteStream in(BlockOf(HexBytes("6100 3B00 3100")));
  EXPECT_EQ(ReceiveTextBlock(in, Key(), 64), "a;1");

  // "An integer n, then n bytes": the same block after a length read by the caller.
  const Bytes wire = BlockOf(HexBytes("5800"));
  MemoryByteStream body(Bytes(wire.begin() + 4, wire.end()));
  EXPECT_EQ(ReceiveTextBody(body, Key(), static_cast<std::int32_t>(wire.size() - 4), 64), "X");
}

TEST(FtpCodecTest, BlocksThatDoNotDecryptReadAsNothing) {
  const SessionKeyHandle revoked =
      std::make_shared<SessionKey>(SessionCipher::kRc4_40, HexBytes("0102030405"));
  revoked->Revoke();
  MemoryByteStream out;
  EXPECT_FALSE(SendListBlock(out, revoked, {"a"}));
  EXPECT_FALSE(SendTextBlock(out, revoked, "a"));
  EXPECT_TRUE(out.Output().empty()) << "nothing is sent when encryption fails";

  MemoryByteStream in(BlockOf(HexBytes("FFFE 6100")));
  EXPECT_FALSE(ReceiveListBlock(in, revoked).has_value());
  MemoryByteStream one(BlockOf(HexBytes("61")));
  EXPECT_FALSE(ReceiveTextBlock(one, Key(), 64).has_value()) << "a text needs two bytes";
}

TEST(FtpCodecTest, LengthsAreCheckedBeforeAnythingIsRead) {
  MemoryByteStream big(HexBytes("00000100"));  // 256 bytes announced, none sent
  EXPECT_EQ(ErrorKindOf([&] { ReceiveTextBlock(big, Key(), 255); }), ErrorKind::kProtocolError);
  MemoryByteStream none;
  for (const std::int32_t length : {0, -1, 1 << 30}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(ErrorKindOf([&] { ReceiveTextBody(none, Key(), length, kMaxListBlock); }),
              ErrorKind::kProtocolError);
  }
  MemoryByteStream huge(HexBytes("7FFFFFFF"));
  EXPECT_EQ(ErrorKindOf([&] { ReceiveListBlock(huge, Key()); }), ErrorKind::kProtocolError);
}

TEST(FtpCodecTest, SixtyFourBitIntegersAreEightBytesMostSignificantFirst) {
  const struct {
    std::int64_t value;
    const char* wire;
  } cases[] = {
      {0, "0000000000000000"},
      {1, "0000000000000001"},
      {0x0102030405060708, "0102030405060708"},
      {-1, "FFFFFFFFFFFFFFFF"},
      {INT64_MIN, "8000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    MemoryByteStream out;
    SendInt64(out, c.value);
    EXPECT_EQ(out.Output(), HexBytes(c.wire));
    MemoryByteStream in(HexBytes(c.wire));
    EXPECT_EQ(ReceiveInt64(in), c.value);
  }
}

TEST(FtpCodecTest, DigestsAreSixteenRawBytes) {
  // RFC 1321's test suite: MD5("abc").
  const std::string abc = "abc";
  const Md5Digest digest = ComputeMd5({reinterpret_cast<const std::uint8_t*>(abc.data()), 3});
  EXPECT_EQ(Bytes(digest.begin(), digest.end()), HexBytes("900150983cd24fb0d6963f7d28e17f72"));
  MemoryByteStream out;
  SendDigest(out, digest);
  EXPECT_EQ(out.Output(), HexBytes("900150983cd24fb0d6963f7d28e17f72"));
  MemoryByteStream in(out.Output());
  EXPECT_EQ(ReceiveDigest(in), digest);
}

TEST(FtpCodecTest, ChunksAreZlibStreamsEncrypted) {
  const std::string text(10'000, 'q');
  const Bytes plain(text.begin(), text.end());
  // Packed by zlib itself at level 1, so the reader is checked against another writer.
  uLongf packedSize = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(packedSize);
  ASSERT_EQ(
      compress2(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size()), 1),
      Z_OK);
  packed.resize(packedSize);
  MemoryByteStream in(BlockOf(packed));
  ByteBuffer block, received;
  ASSERT_TRUE(ReceivePackedChunk(in, Key(), plain.size(), block, received));
  EXPECT_EQ(received.ToVector(), plain);

  // What the codec packs, zlib unpacks.
  ByteBuffer sent;
  ASSERT_TRUE(PackChunk(Key(), plain, sent));
  ASSERT_TRUE(DecryptBlock(Key(), sent));
  Bytes unpacked(plain.size());
  uLongf unpackedSize = static_cast<uLongf>(unpacked.size());
  ASSERT_EQ(
      uncompress(unpacked.data(), &unpackedSize, sent.Data(), static_cast<uLong>(sent.Size())),
      Z_OK);
  EXPECT_EQ(unpacked, plain);

  // A chunk that inflates to another length than announced is refused.
  MemoryByteStream wrong(BlockOf(packed));
  EXPECT_EQ(ErrorKindOf(
                [&] { (void)ReceivePackedChunk(wrong, Key(), plain.size() - 1, block, received); }),
            ErrorKind::kProtocolError);
  MemoryByteStream longer(BlockOf(packed));
  EXPECT_EQ(ErrorKindOf([&] {
              (void)ReceivePackedChunk(longer, Key(), plain.size() + 1, block, received);
            }),
            ErrorKind::kProtocolError);
  MemoryByteStream huge(HexBytes("00110001"));
  EXPECT_EQ(ErrorKindOf([&] { (void)ReceivePackedChunk(huge, Key(), 10, block, received); }),
            ErrorKind::kProtocolError)
      << "a packed block beyond 1 MiB and its slack";
}

}  // namespace
}  // namespace qrv
