// The file-transfer session as the tests type it in from the message tables: WireScript
// builds what the server sends, WireReader walks what the console wrote. Blocks are made
// and opened with the block cipher and zlib alone, never with the codec under test.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/wire/block_cipher.h"
#include "core/wire/session_key.h"

namespace qrv::test {

using Bytes = std::vector<std::uint8_t>;

// UTF-16LE of ASCII text: each character, then a zero byte.
inline Bytes Utf16Of(const std::string& ascii) {
  // Each character becomes its byte and a zero byte, so "ab" gives 61 00 62 00; a non-ASCII
  // character fails the test but its byte is still appended.
  Bytes bytes;
  for (const char c : ascii) {
    EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "the fixtures are ASCII";
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

// A list block's plain text: FF FE, then every item and CR LF in UTF-16LE.
inline Bytes ListPlain(const std::vector<std::string>& items) {
  // The FF FE mark is written even for an empty list, which gives just those two bytes; ["a"]
  // gives FF FE 61 00 0D 00 0A 00, because every item carries its own CR LF, the last one
  // included.
  Bytes plain = {0xFF, 0xFE};
  for (const std::string& item : items) {
    const Bytes line = Utf16Of(item + "\r\n");
    plain.insert(plain.end(), line.begin(), line.end());
  }
  return plain;
}

// An MD5 digest is always 16 bytes, so the length EVP_Digest writes back is not needed.
inline std::array<std::uint8_t, 16> Md5Of(const std::string& bytes) {
  std::array<std::uint8_t, 16> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
  return digest;
}

// Every call appends to bytes_ in call order and returns *this, so a server reply is written as
// one chain and read back with Get.
class WireScript {
 public:
  explicit WireScript(SessionKeyHandle key) : key_(std::move(key)) {}

  // Big-endian: the shifts 24, 16, 8 and 0 give 258 as 00 00 01 02. The unsigned cast gives -1 as
  // FF FF FF FF.
  WireScript& Int(std::int32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    return *this;
  }
  WireScript& Ints(std::initializer_list<std::int32_t> values) {
    for (const std::int32_t value : values)
      Int(value);
    return *this;
  }
  // The high word goes first, then the low word, so 0x100000002 becomes 00 00 00 01 00 00 00 02.
  WireScript& Int64(std::int64_t value) {
    Int(static_cast<std::int32_t>(static_cast<std::uint64_t>(value) >> 32));
    return Int(static_cast<std::int32_t>(value & 0xFFFFFFFF));
  }
  WireScript& Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A block: the length, then the bytes as they are.
  WireScript& Block(const Bytes& bytes) {
    // The prefix counts bytes, not characters, so Utf16Of("ab") is written as a length of 4.
    Int(static_cast<std::int32_t>(bytes.size()));
    return Raw(bytes);
  }
  // EncryptBlock runs before Block, so the length prefix is the size of the encrypted bytes and
  // not the size of the plain text.
  WireScript& Encrypted(const Bytes& plain) {
    ByteBuffer block(plain);
    EXPECT_TRUE(EncryptBlock(key_, block));
    return Block(block.ToVector());
  }
  WireScript& List(const std::vector<std::string>& items) { return Encrypted(ListPlain(items)); }
  WireScript& Text(const std::string& ascii) { return Encrypted(Utf16Of(ascii)); }
  // The digest is 16 raw bytes with no length prefix and no encryption. WireReader::Digest reads
  // it the same way.
  WireScript& Digest(const std::string& bytes) {
    const auto digest = Md5Of(bytes);
    return Raw(Bytes(digest.begin(), digest.end()));
  }
  // A chunk packed by zlib at level 1, then encrypted.
  WireScript& Chunk(const std::string& plain) {
    // compressBound gives the worst-case output size. compress2 lowers size to what it actually
    // wrote, and the resize trims the buffer to that before encryption.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(plain.data()),
                        static_cast<uLong>(plain.size()), 1),
              Z_OK);
    packed.resize(size);
    return Encrypted(packed);
  }

  const Bytes& Get() const { return bytes_; }

 private:
  // The key that Encrypted uses for every block.
  SessionKeyHandle key_;
  // Holds everything written so far, in call order.
  Bytes bytes_;
};

// Each call consumes the next bytes from position_ and checks them, so calls must follow the order
// the console wrote. A mismatch is recorded but does not stop the reading, and End checks that
// nothing is left over.
class WireReader {
 public:
  // bytes_ keeps a reference, so the vector passed in must outlive the reader.
  WireReader(const Bytes& bytes, SessionKeyHandle key) : bytes_(bytes), key_(std::move(key)) {}

  void Int(std::int32_t expected) {
    // The trace is taken before reading, so a failure names the offset where the integer starts.
    SCOPED_TRACE("integer at byte " + std::to_string(position_));
    EXPECT_EQ(ReadInt(), expected);
  }
  void Ints(std::initializer_list<std::int32_t> expected) {
    for (const std::int32_t value : expected)
      Int(value);
  }
  void Int64(std::int64_t expected) {
    // Both words go through uint32 so that the low word does not sign-extend. With a low word of
    // -1, the high word survives the OR only because of this.
    const auto high = static_cast<std::uint32_t>(ReadInt());
    const auto low = static_cast<std::uint32_t>(ReadInt());
    EXPECT_EQ(static_cast<std::int64_t>((std::uint64_t{high} << 32) | low), expected);
  }
  void List(const std::vector<std::string>& items) {
    SCOPED_TRACE("list block at byte " + std::to_string(position_));
    // The comparison covers the FF FE mark, the item order and every CR LF.
    EXPECT_EQ(Decrypted(), ListPlain(items));
  }
  void Text(const std::string& ascii) {
    SCOPED_TRACE("text block at byte " + std::to_string(position_));
    EXPECT_EQ(Decrypted(), Utf16Of(ascii));
  }
  void Digest(const std::string& bytes) {
    SCOPED_TRACE("digest at byte " + std::to_string(position_));
    const auto digest = Md5Of(bytes);
    // The digest is read as 16 bytes with no length prefix.
    EXPECT_EQ(Take(16), Bytes(digest.begin(), digest.end()));
  }
  // A packed chunk's plain bytes, inflated by zlib.
  std::string Chunk(std::size_t plainLength) {
    SCOPED_TRACE("chunk at byte " + std::to_string(position_));
    const Bytes packed = Decrypted();
    // The caller must know the plain length. uncompress reports an error when the data needs more
    // room than plainLength, and the check on size catches data that needs less.
    std::string plain(plainLength, '\0');
    uLongf size = static_cast<uLongf>(plain.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &size, packed.data(),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(size, plainLength);
    return plain;
  }
  // Take moves position_ to the end when a read runs past it, so after such a failure End passes
  // and the earlier failure is the one reported.
  void End() { EXPECT_EQ(position_, bytes_.size()) << "the console wrote more"; }
  std::size_t Position() const { return position_; }

 private:
  // An overrun is recorded as one failure, the reader jumps to the end and an empty result comes
  // back, so later reads fail at once instead of reading out of range.
  Bytes Take(std::size_t count) {
    if (position_ + count > bytes_.size()) {
      ADD_FAILURE() << "the console wrote only " << bytes_.size() << " bytes; wanted "
                    << position_ + count;
      position_ = bytes_.size();
      return {};
    }
    Bytes taken(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
    position_ += count;
    return taken;
  }
  std::int32_t ReadInt() {
    const Bytes b = Take(4);
    // A short read returns INT32_MIN, which fails any comparison except one that expects INT32_MIN
    // itself.
    if (b.size() != 4) return INT32_MIN;
    return static_cast<std::int32_t>((std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                     (std::uint32_t{b[2]} << 8) | b[3]);
  }
  Bytes Decrypted() {
    const std::int32_t length = ReadInt();
    // A negative length is clamped to zero before the cast, because casting it to size_t would
    // give a huge count; such a block is then read as empty.
    ByteBuffer block(Take(static_cast<std::size_t>(std::max(length, 0))));
    EXPECT_TRUE(DecryptBlock(key_, block));
    return block.ToVector();
  }

  // This is a reference to the caller's vector, not a copy.
  const Bytes& bytes_;
  SessionKeyHandle key_;
  // The offset of the next byte to read; it only grows.
  std::size_t position_ = 0;
};

}  // namespace qrv::test
