// The byte form of input events.
#include "core/screen/render_event.h"

#include "core/base/byte_order.h"

namespace qrv {

std::array<std::uint8_t, kEventSize> EventBytes(const TQRVEvent& event) noexcept {
  std::array<std::uint8_t, kEventSize> out{};
  // Fields sit at offsets 0, 4, 8, 12 and 16, each 4 bytes, least significant byte first. Signed
  // fields keep their two's-complement bits, so -1 becomes FF FF FF FF.
  StoreLittleEndian32(out.data(), static_cast<std::uint32_t>(event.iEventType));
  StoreLittleEndian32(out.data() + 4, event.btVk);
  StoreLittleEndian32(out.data() + 8, event.dx);
  StoreLittleEndian32(out.data() + 12, event.dy);
  StoreLittleEndian32(out.data() + 16, static_cast<std::uint32_t>(event.dwFlags));
  return out;
}

// This reverses EventBytes field by field, so ReadEvent(EventBytes(e)) == e.
TQRVEvent ReadEvent(std::span<const std::uint8_t, kEventSize> bytes) noexcept {
  TQRVEvent event;
  event.iEventType = static_cast<std::int32_t>(LoadLittleEndian32(bytes.data()));
  event.btVk = LoadLittleEndian32(bytes.data() + 4);
  event.dx = LoadLittleEndian32(bytes.data() + 8);
  event.dy = LoadLittleEndian32(bytes.data() + 12);
  event.dwFlags = static_cast<std::int32_t>(LoadLittleEndian32(bytes.data() + 16));
  return event;
}

void AppendEvent(std::vector<std::uint8_t>& out, const TQRVEvent& event) {
  const auto bytes = EventBytes(event);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<TQRVEvent> ReadEvents(std::span<const std::uint8_t> block) {
  std::vector<TQRVEvent> events;
  // This is the count of whole events. A 45-byte block reserves 2.
  events.reserve(block.size() / kEventSize);
  // The loop only starts an event when all 20 of its bytes are present. A 45-byte block yields 2
  // events and drops 5 bytes.
  for (std::size_t at = 0; at + kEventSize <= block.size(); at += kEventSize)
    events.push_back(ReadEvent(block.subspan(at).first<kEventSize>()));
  return events;
}

TQRVEvent MouseEvent(std::int32_t flags, std::uint32_t dx, std::uint32_t dy) noexcept {
  // The fields are in declaration order: type, btVk, dx, dy, dwFlags.
  return {kEventMouse, 0, dx, dy, flags};
}

TQRVEvent KeyEvent(std::uint32_t virtualKey, std::int32_t flags) noexcept {
  return {kEventKey, virtualKey, 0, 0, flags};
}

TQRVEvent ControlEvent(RenderEventType type, std::int32_t flags,
                       std::uint32_t virtualKey) noexcept {
  // virtualKey goes into btVk. For CPU usage, btVk carries the frames per second.
  return {type, virtualKey, 0, 0, flags};
}

}  // namespace qrv
