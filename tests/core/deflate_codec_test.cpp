// Whole-buffer deflate and inflate, including hostile streams.
#include "core/wire/deflate_codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "core/base/error.h"

namespace qrv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "abc" in a stored deflate block: zlib header 78 01, BFINAL+stored, LEN 3, NLEN, the
// bytes, then Adler-32("abc") = 0x024D0127 big-endian.
const Bytes kStoredAbc = {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF,
                          'a',  'b',  'c',  0x02, 0x4D, 0x01, 0x27};

// Picks words with a fixed seed of 42, so every run gives the same bytes for a given size. The
// resize cuts the last word so exactly `size` bytes come back, and size 0 gives an empty vector.
Bytes SampleData(std::size_t size) {
  // Text-like, so it compresses but not to nothing.
  std::mt19937 random(42);
  const std::string words[] = {"remote ", "screen ", "file ", "\r\n", "0000", "server "};
  std::string text;
  while (text.size() < size)
    text += words[random() % std::size(words)];
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// Expects InflateBytes to throw and returns the error's kind. It also checks that a failed inflate
// leaves the output buffer empty. If no error is thrown, it records a failure and returns
// kCancelled, which no caller expects, so the caller's comparison fails too.
ErrorKind InflateError(const Bytes& packed, std::size_t limit) {
  ByteBuffer plain;
  try {
    InflateBytes(packed, plain, limit);
  } catch (const Error& error) {
    EXPECT_TRUE(plain.Empty());
    return error.Kind();
  }
  ADD_FAILURE() << "inflate accepted the stream";
  return ErrorKind::kCancelled;
}

TEST(DeflateCodecTest, InflatesAHandWrittenZlibStream) {
  ByteBuffer plain;
  // The limit equals the exact plain size, so an output of exactly `limit` bytes is accepted.
  // Position 0 means the result is left ready to read from its start.
  InflateBytes(kStoredAbc, plain, 3);
  EXPECT_EQ(plain.ToString(), "abc");
  EXPECT_EQ(plain.Position(), 0u);
}

TEST(DeflateCodecTest, DeflatesToAZlibStreamThatZlibReads) {
  // Even the empty input must come out as a whole zlib stream with header and checksum, so the
  // two-byte check applies to every size.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{300'000}}) {
    SCOPED_TRACE(size);
    const Bytes data = SampleData(size);
    ByteBuffer packed;
    DeflateBytes(data, packed);
    ASSERT_GE(packed.Size(), 2u);
    EXPECT_EQ(packed.Data()[0], 0x78);  // deflate, 32 KiB window
    // zlib requires the first two bytes, read as a big-endian number, to be a multiple of 31. For
    // example, 0x78 0x01 gives 120 * 256 + 1 = 30721 = 31 * 991.
    EXPECT_EQ((packed.Data()[0] * 256 + packed.Data()[1]) % 31, 0);

    // One byte more room than the data needs, so a result one byte too long still fits, shows up
    // in unpackedSize and fails the comparison below.
    Bytes unpacked(size + 1);
    uLongf unpackedSize = static_cast<uLongf>(unpacked.size());
    ASSERT_EQ(uncompress(unpacked.data(), &unpackedSize, packed.Data(),
                         static_cast<uLong>(packed.Size())),
              Z_OK);
    unpacked.resize(unpackedSize);
    EXPECT_EQ(unpacked, data);
  }
}

TEST(DeflateCodecTest, InflatesWhatZlibWroteAndGrowsPastAPoorGuess) {
  // Highly compressible data inflates far beyond the first guess of the buffer size.
  const Bytes data(3'000'000, 0x20);
  Bytes packed(compressBound(static_cast<uLong>(data.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  ASSERT_EQ(compress2(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size()), 1),
            Z_OK);
  packed.resize(packedSize);

  ByteBuffer plain;
  InflateBytes(packed, plain, data.size());
  EXPECT_EQ(plain.ToVector(), data);
  // One byte under the real size must fail as a protocol error, so the cap still holds after the
  // buffer has grown.
  EXPECT_EQ(InflateError(packed, data.size() - 1), ErrorKind::kProtocolError);
}

TEST(DeflateCodecTest, RejectsDamagedStreams) {
  Bytes badChecksum = kStoredAbc;
  badChecksum.back() ^= 0x01;
  Bytes badHeader = kStoredAbc;
  // 0x78 * 256 + 0x02 = 30722, which leaves a remainder of 1 when divided by 31.
  badHeader[1] = 0x02;  // header no longer a multiple of 31
  // Dropping the last three bytes cuts into the Adler-32, so only the checksum is incomplete.
  Bytes truncated(kStoredAbc.begin(), kStoredAbc.end() - 3);
  const struct {
    const char* name;
    Bytes packed;
  } cases[] = {
      {"empty", {}},
      {"shorter than any zlib stream", {0x78, 0x01, 0x03}},
      {"bad Adler-32", badChecksum},
      {"bad header", badHeader},
      {"truncated", truncated},
      {"garbage", Bytes(64, 0xAB)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 1024 is far above any of these outputs, so only the damage can cause the failure, never the
    // size cap.
    EXPECT_EQ(InflateError(c.packed, 1024), ErrorKind::kProtocolError);
  }
}

}  // namespace
}  // namespace qrv
