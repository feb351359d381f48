// The monitor-list reply: any bytes read as whole records only, and the records that read
// are exactly the bytes they came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/screen/monitor_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto monitors = qrv::ReadMonitorList(std::span(data, size));
  if (monitors.size() > size / qrv::kMonitorInfoSize) std::abort();
  const auto written = qrv::WriteMonitorList(monitors);
  if (written.size() != monitors.size() * qrv::kMonitorInfoSize) std::abort();
  if (!written.empty() && std::memcmp(written.data(), data, written.size()) != 0) std::abort();
  for (const auto& monitor : monitors) {
    if (monitor.Info.cbSize != qrv::kMonitorInfoExSize) std::abort();
    (void)qrv::MonitorCaption(monitor, "primary");
  }
  return 0;
}
