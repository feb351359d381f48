// The byte buffer behaves as the memory stream the protocol code expects.
#include "core/wire/byte_buffer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qrv {
namespace {

TEST(ByteBufferTest, WritesAtThePositionAndExtendsPastTheEnd) {
  ByteBuffer buffer(std::string_view("abcdef"));
  EXPECT_EQ(buffer.Position(), 0u);
  buffer.Seek(4);
  buffer.WriteString("XYZ");  // overwrites "ef", then appends
  EXPECT_EQ(buffer.ToString(), "abcdXYZ");
  EXPECT_EQ(buffer.Position(), 7u);
  buffer.Seek(1);
  buffer.WriteString("Q");  // inside: size unchanged
  EXPECT_EQ(buffer.ToString(), "aQcdXYZ");
  EXPECT_EQ(buffer.Size(), 7u);
}

TEST(ByteBufferTest, ReadsFromThePositionAndStopsAtTheEnd) {
  ByteBuffer buffer(std::string_view("hello"));
  char out[8] = {};
  EXPECT_EQ(buffer.Read(out, 3), 3u);
  EXPECT_EQ(std::string_view(out, 3), "hel");
  EXPECT_EQ(buffer.Read(out, 8), 2u);
  EXPECT_EQ(std::string_view(out, 2), "lo");
  EXPECT_EQ(buffer.Read(out, 8), 0u);
  EXPECT_EQ(buffer.Remaining().size(), 0u);
  EXPECT_EQ(buffer.Bytes().size(), 5u);  // whole contents whatever the position
}

TEST(ByteBufferTest, TruncateMovesAnOutlyingPositionToTheEnd) {
  ByteBuffer buffer(std::string_view("0123456789"));
  buffer.Seek(8);
  buffer.SetSize(4);
  EXPECT_EQ(buffer.Position(), 4u);
  EXPECT_EQ(buffer.ToString(), "0123");
  buffer.SetSize(6);  // growing zero-fills and keeps the position
  EXPECT_EQ(buffer.Position(), 4u);
  EXPECT_EQ(buffer.ToString(), std::string("0123\0\0", 6));
}

TEST(ByteBufferTest, ClearKeepsStorageAndSeekRejectsPositionsPastTheEnd) {
  ByteBuffer buffer(std::string_view("abc"));
  const std::size_t capacity = buffer.Capacity();
  buffer.Clear();
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ(buffer.Capacity(), capacity);
  EXPECT_THROW(buffer.Seek(1), std::out_of_range);
  EXPECT_NO_THROW(buffer.Seek(0));
}

TEST(ByteBufferTest, CopiesAreIndependentAndMovesLeaveAnEmptyBuffer) {
  ByteBuffer original(std::string_view("data"));
  ByteBuffer copy = original;
  copy.Seek(0);
  copy.WriteString("D");
  EXPECT_EQ(original.ToString(), "data");
  EXPECT_EQ(copy.ToString(), "Data");
  ByteBuffer moved = std::move(copy);
  EXPECT_EQ(moved.ToString(), "Data");
  EXPECT_TRUE(copy.Empty());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  EXPECT_TRUE(moved == ByteBuffer(std::string_view("Data")));
}

}  // namespace
}  // namespace qrv
