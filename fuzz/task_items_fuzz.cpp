// The task lists of a server's replies: any bytes read as process, window and service lists
// without failing, and every item written as the server writes it reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/tools/task_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qrv::platform::AnsiCodePage codePage;
  const std::span<const std::uint8_t> payload(data, size);
  for (const qrv::TProcessInfo& process : qrv::ReadProcessList(payload, codePage)) {
    qrv::TProcessInfo again;
    again.LoadInfo(qrv::SplitItemLine(qrv::JoinItemLine(process.SaveInfo())));
    if (again.FName != process.FName || again.FPath != process.FPath ||
        again.FUser != process.FUser || again.FDomain != process.FDomain ||
        again.FProcessId != process.FProcessId || again.FSessionId != process.FSessionId) {
      std::abort();
    }
  }
  for (const qrv::TWindowInfo& window : qrv::ReadWindowList(payload, codePage)) {
    qrv::TWindowInfo again;
    again.LoadInfo(qrv::SplitItemLine(qrv::JoinItemLine(window.SaveInfo())));
    if (again.FName != window.FName || again.FHandle != window.FHandle ||
        again.FForeground != window.FForeground) {
      std::abort();
    }
  }
  for (const qrv::TServiceInfo& service : qrv::ReadServiceList(payload, codePage)) {
    qrv::TServiceInfo again;
    again.LoadInfo(qrv::SplitItemLine(qrv::JoinItemLine(service.SaveInfo())));
    if (again.FName != service.FName || again.FDisplayName != service.FDisplayName ||
        again.FState != service.FState || again.FDescription != service.FDescription) {
      std::abort();
    }
    (void)qrv::ServiceStateKey(service.FState);
  }
  return 0;
}
