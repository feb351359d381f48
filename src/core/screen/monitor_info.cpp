// Monitor records of the monitor-list reply.
#include "core/screen/monitor_info.h"

#include "core/base/byte_order.h"
#include "core/wire/text_encoding.h"

namespace qrv {
namespace {

std::uint32_t ReadU32(const std::uint8_t* bytes) {
  // Assembled byte by byte, low byte first, so the result depends on neither host byte order nor
  // alignment.
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

std::int32_t ReadI32(const std::uint8_t* bytes) {
  // Two's complement, so negative coordinates survive: 0xFFFFF800 gives -2048.
  return static_cast<std::int32_t>(ReadU32(bytes));
}

MonitorRect ReadRect(const std::uint8_t* bytes) {
  return {ReadI32(bytes), ReadI32(bytes + 4), ReadI32(bytes + 8), ReadI32(bytes + 12)};
}

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Low byte first, matching ReadU32.
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void WriteRect(std::vector<std::uint8_t>& out, const MonitorRect& rect) {
  for (const std::int32_t value : {rect.left, rect.top, rect.right, rect.bottom})
    WriteU32(out, static_cast<std::uint32_t>(value));
}

}  // namespace

std::string TQRVMonitorInfo::DeviceName() const {
  std::u16string name;
  for (const char16_t unit : Info.szDevice) {
    // Stops at the first zero; a full 32-unit name has no terminator and uses all its units.
    if (unit == 0) break;
    name.push_back(unit);
  }
  return Utf16ToUtf8(name);
}

void TQRVMonitorInfo::SetDeviceName(std::string_view utf8) {
  const std::u16string name = Utf8ToUtf16(utf8);
  // Zeroing first means a shorter name leaves no units of the old one behind and ends in a zero.
  Info.szDevice.fill(0);
  for (std::size_t i = 0; i < name.size() && i < Info.szDevice.size(); ++i)
    Info.szDevice[i] = name[i];
}

TQRVMonitorArray ReadMonitorList(std::span<const std::uint8_t> data) {
  TQRVMonitorArray monitors;
  // Writing the test as data.size() - offset cannot overflow, since offset only grows while a
  // whole record remains. For example, 220 bytes give two records and the 4-byte tail is ignored.
  for (std::size_t offset = 0; data.size() - offset >= kMonitorInfoSize;
       offset += kMonitorInfoSize) {
    const std::uint8_t* record = data.data() + offset;
    TQRVMonitorInfo monitor;
    monitor.Handle = ReadU32(record);
    monitor.Info.cbSize = ReadU32(record + 4);
    // A wrong cbSize drops this record and every record after it.
    if (monitor.Info.cbSize != kMonitorInfoExSize) break;
    monitor.Info.rcMonitor = ReadRect(record + 8);
    monitor.Info.rcWork = ReadRect(record + 24);
    monitor.Info.dwFlags = ReadU32(record + 40);
    // 32 units, two bytes each with the low byte first, fill offsets 44 to 107, which is the end
    // of the 108-byte record.
    for (std::size_t i = 0; i < monitor.Info.szDevice.size(); ++i) {
      monitor.Info.szDevice[i] =
          static_cast<char16_t>(record[44 + 2 * i] | record[45 + 2 * i] << 8);
    }
    monitors.push_back(monitor);
  }
  return monitors;
}

std::vector<std::uint8_t> WriteMonitorList(const TQRVMonitorArray& monitors) {
  std::vector<std::uint8_t> out;
  out.reserve(monitors.size() * kMonitorInfoSize);
  for (const TQRVMonitorInfo& monitor : monitors) {
    WriteU32(out, monitor.Handle);
    // cbSize is written as stored, unchecked; each record is 4 + 4 + 16 + 16 + 4 + 64 = 108 bytes.
    WriteU32(out, monitor.Info.cbSize);
    WriteRect(out, monitor.Info.rcMonitor);
    WriteRect(out, monitor.Info.rcWork);
    WriteU32(out, monitor.Info.dwFlags);
    for (const char16_t unit : monitor.Info.szDevice) {
      out.push_back(static_cast<std::uint8_t>(unit));
      out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
  }
  return out;
}

std::string MonitorCaption(const TQRVMonitorInfo& monitor, std::string_view primaryText) {
  std::string caption = monitor.DeviceName();
  // Primary() tests bit 0 of dwFlags, so other flag bits do not affect the caption.
  if (monitor.Primary()) caption += " (" + std::string(primaryText) + ")";
  return caption;
}

}  // namespace qrv
