// The core's log sink and the default that writes to standard error.
#include "core/base/log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace qrv {
namespace {

void WriteToStandardError(LogLevel level, std::string_view message) {
  std::string line = "quorvane: ";
  line += LogLevelName(level);
  line += ": ";
  line += message;
  line += '\n';
  // One write per line, so lines of different threads do not interleave mid-line.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The sink is the one piece of process-wide state in core: messages come from every thread,
// and the program (GUI, CLI, tests) decides where they go. A shared pointer lets a caller
// keep using the sink it copied while another thread replaces it.
struct SinkSlot {
  std::mutex mutex;
  std::shared_ptr<const LogSink> sink;
};

SinkSlot& Slot() {
  static SinkSlot slot;
  return slot;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) noexcept {
  switch (level) {
    case LogLevel::kInfo:
      return "info";
    case LogLevel::kWarning:
      return "warning";
    case LogLevel::kError:
      return "error";
  }
  return "log";
}

LogSink SetLogSink(LogSink sink) {
  auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
  SinkSlot& slot = Slot();
  std::shared_ptr<const LogSink> previous;
  {
    std::lock_guard lock(slot.mutex);
    previous = std::exchange(slot.sink, std::move(next));
  }
  return previous ? *previous : LogSink();
}

void Log(LogLevel level, std::string_view message) noexcept {
  try {
    std::shared_ptr<const LogSink> sink;
    {
      SinkSlot& slot = Slot();
      std::lock_guard lock(slot.mutex);
      sink = slot.sink;
    }
    // Called outside the mutex, so a slow sink never holds up a thread that replaces it.
    if (sink) {
      (*sink)(level, message);
    } else {
      WriteToStandardError(level, message);
    }
  } catch (...) {
    // Logging must never turn a handled problem into a failure of its own.
  }
}

}  // namespace qrv
