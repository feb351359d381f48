// The core's replaceable log sink.
#include "core/base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrv {
namespace {

// Each ScopedLogSink replaces the sink for its lifetime and restores the one before it when
// destroyed. So "two" reaches only the inner sink, and "three" reaches the outer one again.
TEST(LogTest, ScopedSinkReceivesMessagesAndRestoresThePreviousSink) {
  std::vector<std::string> outer;
  std::vector<std::string> inner;
  ScopedLogSink outerSink([&](LogLevel level, std::string_view message) {
    outer.push_back(std::string(LogLevelName(level)) + ": " + std::string(message));
  });
  Log(LogLevel::kInfo, "one");
  {
    ScopedLogSink innerSink(
        [&](LogLevel, std::string_view message) { inner.emplace_back(message); });
    Log(LogLevel::kWarning, "two");
  }
  Log(LogLevel::kError, "three");
  EXPECT_EQ(outer, (std::vector<std::string>{"info: one", "error: three"}));
  EXPECT_EQ(inner, std::vector<std::string>{"two"});
}

TEST(LogTest, ThrowingSinkDoesNotEscape) {
  // Log must swallow an exception thrown by the sink.
  ScopedLogSink sink([](LogLevel, std::string_view) { throw std::runtime_error("sink broke"); });
  EXPECT_NO_THROW(Log(LogLevel::kError, "message"));
}

// An empty sink means the default: standard error, with "quorvane: ", the level name and a newline
// around the message.
TEST(LogTest, EmptySinkRestoresStandardError) {
  ScopedLogSink sink(LogSink{});
  testing::internal::CaptureStderr();
  Log(LogLevel::kWarning, "to standard error");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quorvane: warning: to standard error\n");
}

}  // namespace
}  // namespace qrv
