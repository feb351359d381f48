// The drag-and-drop channel's messages: the document a message is written as, typed in from
// its layout, how received documents are read, one round of the channel on the wire, and the
// list of dragged entries that message 7 carries.
#include "core/dnd/dnd_messages.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/wire/block_cipher.h"
#include "core/wire/memory_byte_stream.h"
#include "core/wire/wire_units.h"
#include "support/hex_bytes.h"
#include "support/temp_folder.h"

namespace qrv {
namespace {

// The span views the string's bytes without copying them, so the string must outlive each use.
std::span<const std::uint8_t> Span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Serialize writes a UTF-16LE document with a fixed version attribute. Code and param_1 are always
// written as numbers. An empty param_2 or data becomes a self-closing element, data is written as
// Base64 and XML special characters in param_2 are escaped.
TEST(DnDMessageTest, DocumentBytes) {
  const struct {
    const char* name;
    TDnDMessage message;
    const char* text;
  } cases[] = {
      {"drag entered: every field empty",
       {1, 0, "", {}},
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><qrv_dnd_message version=\"4120\">"
       "<code>1</code><param_1>0</param_1><param_2/><data/></qrv_dnd_message>\r\n"},
      {"drop: the target folder",
       {2, 0, "C:\\Dropped", {}},
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><qrv_dnd_message version=\"4120\">"
       "<code>2</code><param_1>0</param_1><param_2>C:\\Dropped</param_2><data/>"
       "</qrv_dnd_message>\r\n"},
      {"drag out: the monitor",
       {6, -1, "", {}},
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><qrv_dnd_message version=\"4120\">"
       "<code>6</code><param_1>-1</param_1><param_2/><data/></qrv_dnd_message>\r\n"},
      // "AQID" is the Base64 of 01 02 03; "&amp;" and "&lt;" are the escaped text.
      {"files out: paths and data",
       {7, 0, "C:\\a&b<c", {1, 2, 3}},
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><qrv_dnd_message version=\"4120\">"
       "<code>7</code><param_1>0</param_1><param_2>C:\\a&amp;b&lt;c</param_2>"
       "<data>AQID</data></qrv_dnd_message>\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.message.Serialize();
    EXPECT_EQ(bytes, testing::Utf16LeFile(c.text));
    TDnDMessage read;
    // Each written document must read back into an equal message.
    ASSERT_TRUE(read.UnSerialize(Span(bytes)));
    EXPECT_EQ(read, c.message);
  }
}

// UnSerialize replaces only the fields whose elements are present and read; every other field
// keeps its earlier value. It reads UTF-8 without a mark as well as UTF-16, and it ignores unknown
// elements and element order. Empty bytes count as success with nothing changed. If the text is
// not XML, has no root, or holds invalid Base64 data, the result is false and the message is
// unchanged, even the code read before the bad data.
TEST(DnDMessageTest, ReadsElementsByNameAndKeepsMissingFields) {
  const TDnDMessage before{9, 8, "kept", {7}};
  const struct {
    const char* name;
    std::string bytes;
    bool ok;
    TDnDMessage expected;
  } cases[] = {
      {"UTF-16 with other elements, in another order",
       testing::Utf16LeFile("<?xml version=\"1.0\" encoding=\"UTF-16\"?><qrv_dnd_message>"
                            "<extra/><data>AQID</data><code>5</code></qrv_dnd_message>"),
       true,
       {5, 8, "kept", {1, 2, 3}}},
      {"UTF-8 without a mark, lines in param_2",
       "<qrv_dnd_message><param_1>3</param_1><param_2>C:\\a\r\nC:\\b</param_2>"
       "</qrv_dnd_message>",
       true,
       {9, 3, "C:\\a\r\nC:\\b", {7}}},
      {"a number that does not read keeps its field",
       "<qrv_dnd_message><code>x1</code><param_1>99999999999</param_1></qrv_dnd_message>", true,
       before},
      {"empty bytes are not read", "", true, before},
      {"not XML", "garbage", false, before},
      {"no root element", "<?xml version=\"1.0\"?>", false, before},
      {"data that is not Base64",
       "<qrv_dnd_message><code>2</code><data>A*==</data>"
       "</qrv_dnd_message>",
       false, before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same earlier values, so "kept" fields can be told apart from
    // fields that were read.
    TDnDMessage message = before;
    EXPECT_EQ(message.UnSerialize(Span(c.bytes)), c.ok);
    EXPECT_EQ(message, c.expected);
  }
}

// A turn is a big-endian 32-bit count. Zero means no message; otherwise the count is the length of
// the encrypted document that follows.
TEST(DnDMessageTest, OneRoundOnTheWire) {
  const SessionKeyHandle key = SessionKey::Generate(SessionCipher::kAes256);
  MemoryByteStream stream;
  // Nothing to say: the integer 0.
  ASSERT_TRUE(SendDnDTurn(stream, key, nullptr));
  EXPECT_EQ(stream.Output(), test::HexBytes("00 00 00 00"));
  stream.ClearOutput();

  // A message: its document as one encrypted block.
  const TDnDMessage message{3, 0, "", {}};
  ASSERT_TRUE(SendDnDTurn(stream, key, &message));
  const std::vector<std::uint8_t>& sent = stream.Output();
  ASSERT_GT(sent.size(), 4u);
  // This rebuilds the big-endian length from the first four bytes; it must equal everything sent
  // after them.
  const std::uint32_t length = std::uint32_t{sent[0]} << 24 | std::uint32_t{sent[1]} << 16 |
                               std::uint32_t{sent[2]} << 8 | sent[3];
  ASSERT_EQ(length, sent.size() - 4);
  ByteBuffer block(std::span<const std::uint8_t>(sent).subspan(4));
  ASSERT_TRUE(DecryptBlock(key, block));
  EXPECT_EQ(block.ToString(),
            testing::Utf16LeFile("<?xml version=\"1.0\" encoding=\"UTF-16\"?><qrv_dnd_message "
                                 "version=\"4120\"><code>3</code><param_1>0</param_1><param_2/>"
                                 "<data/></qrv_dnd_message>\r\n"));

  // The same bytes read back, fed in small pieces, between turns without a message.
  MemoryByteStream incoming;
  incoming.AppendInput(test::HexBytes("00 00 00 00"));
  incoming.AppendInput(sent);
  incoming.AppendInput(test::HexBytes("FF FF FF FF"));
  incoming.SetMaxChunk(3);
  EXPECT_FALSE(ReceiveDnDTurn(incoming, key).has_value());
  const std::optional<TDnDMessage> received = ReceiveDnDTurn(incoming, key);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(*received, message);
  EXPECT_FALSE(ReceiveDnDTurn(incoming, key).has_value()) << "a negative count: no message";
  // All three turns were consumed exactly, with no bytes left over or read past.
  EXPECT_EQ(incoming.UnreadInput(), 0u);

  // A revoked key sends nothing.
  const SessionKeyHandle revoked = SessionKey::Generate(SessionCipher::kAes256);
  revoked->Revoke();
  stream.ClearOutput();
  // With a revoked key, the send fails and writes nothing to the stream, not even the count.
  EXPECT_FALSE(SendDnDTurn(stream, revoked, &message));
  EXPECT_TRUE(stream.Output().empty());
}

// Each bad turn must throw a protocol error rather than return no message.
TEST(DnDMessageTest, BadBlocksEndTheChannel) {
  const SessionKeyHandle key = SessionKey::Generate(SessionCipher::kAes256);
  // This builds the wire form of a block encrypted with the right key: its length followed by the
  // block. It is used to test contents that decrypt but are not a valid message.
  const auto encrypted = [&](std::string_view plain) {
    ByteBuffer block(plain);
    EXPECT_TRUE(EncryptBlock(key, block));
    MemoryByteStream wire;
    SendBlock(wire, block);
    return wire.Output();
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      // Rejected from its length alone: no more bytes follow.
      {"a block of 16 MiB and one byte", test::HexBytes("01 00 00 01")},
      {"bytes that do not decrypt", test::HexBytes("00 00 00 05 01 02 03 04 05")},
      {"a block that is no document", encrypted("this is no message")},
      {"a block that decrypts to nothing", encrypted("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryByteStream stream(c.bytes);
    try {
      (void)ReceiveDnDTurn(stream, key);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::kProtocolError) << error.what();
    }
  }
}

TEST(DnDMessageTest, FileListOfMessageSeven) {
  // The written list starts with the FF FE byte-order mark, and each item is UTF-16LE followed by
  // CR LF, including the last. A ';' in a path is kept as it is.
  EXPECT_EQ(WriteDnDFileList({"C:\\a;1", "b"}),
            test::HexBytes("FF FE  43 00 3A 00 5C 00 61 00 3B 00 31 00 0D 00 0A 00"
                           "       62 00 0D 00 0A 00"));
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> items;
  } cases[] = {
      {"mark, CR LF after every item",
       test::HexBytes("FF FE 61 00 0D 00 0A 00 62 00 0D 00 0A 00"),
       {"a", "b"}},
      {"no mark, lone line ends, a last item without one",
       test::HexBytes("61 00 0A 00 62 00 0D 00 E9 00"),
       {"a", "b", "\xC3\xA9"}},
      {"empty lines are no items", test::HexBytes("FF FE 0D 00 0A 00 0D 00 0A 00"), {}},
      {"nothing at all", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ReadDnDFileList accepts input with or without the mark. CR or LF alone also ends an item,
    // the last item may have no line end, and empty lines are skipped.
    EXPECT_EQ(ReadDnDFileList(c.bytes), c.items);
  }
  // The cap on items, as for the file-transfer lists.
  const std::vector<std::uint8_t> three = test::HexBytes("61 00 0A 00 62 00 0A 00 63 00");
  EXPECT_EQ(ReadDnDFileList(three, 3)->size(), 3u);
  // A list with more items than the cap is rejected as a whole, not cut short.
  EXPECT_FALSE(ReadDnDFileList(three, 2).has_value());
  // SplitDnDLines ends lines on CR LF or LF alone and drops empty lines.
  EXPECT_EQ(SplitDnDLines("C:\\a\r\nC:\\b\n\nC:\\c"),
            (std::vector<std::string>{"C:\\a", "C:\\b", "C:\\c"}));
}

}  // namespace
}  // namespace qrv
