// The core's log: one replaceable sink that receives every message; standard error by default.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

namespace qrv {

enum class LogLevel { kInfo, kWarning, kError };

// Stable English name of a level ("info", "warning", "error"), for sinks that print it.
std::string_view LogLevelName(LogLevel level) noexcept;

// A sink may be called from any thread, also by several threads at once; it must not log
// through Log itself. Messages never hold secrets: callers leave passwords and keys out.
using LogSink = std::function<void(LogLevel level, std::string_view message)>;

// Replaces the process's sink and returns the previous one. An empty sink restores the
// default, which writes "quorvane: <level>: <message>" lines to standard error.
LogSink SetLogSink(LogSink sink);

// Hands the message to the current sink. Never throws: a sink that throws is ignored.
void Log(LogLevel level, std::string_view message) noexcept;

// Installs a sink for the lifetime of the object and restores the previous one after it,
// so a test or a window can listen for a while without losing what was set before.
class ScopedLogSink {
 public:
  explicit ScopedLogSink(LogSink sink) : previous_(SetLogSink(std::move(sink))) {}
  ~ScopedLogSink() { SetLogSink(std::move(previous_)); }

  ScopedLogSink(const ScopedLogSink&) = delete;
  ScopedLogSink& operator=(const ScopedLogSink&) = delete;

 private:
  LogSink previous_;
};

}  // namespace qrv
