// Test helper: collects what core logs while it is alive.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/log.h"

namespace qrv::testing {

class LogCapture {
 public:
  LogCapture()
      : sink_([this](LogLevel, std::string_view message) {
          std::lock_guard lock(mutex_);
          messages_.emplace_back(message);
        }) {}

  std::vector<std::string> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // How many messages hold the text.
  int CountContaining(std::string_view text) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& message : messages_)
      count += message.find(text) != std::string::npos;
    return count;
  }
  std::string All() const {
    std::string all;
    for (const auto& message : Messages())
      all += message + "\n";
    return all;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
  ScopedLogSink sink_;  // last: removed first, before the messages go
};

}  // namespace qrv::testing
