// A hostile server's side of the console session: any bytes as mode answers and output
// blocks, round after round, with the output fed through the filter the window shows it
// with. The console must end with a reason, never a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>

#include "core/tools/telnet_session.h"
#include "core/tools/terminal_text_filter.h"
#include "core/wire/memory_byte_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kKeyBytes[] = {1, 2, 3, 4, 5};
  static const qrv::SessionKeyHandle key =
      std::make_shared<qrv::SessionKey>(qrv::SessionCipher::kRc4_40, kKeyBytes);
  if (size == 0) return 0;
  // The first byte: the account asked for, and whether a line waits to be sent.
  qrv::MemoryByteStream stream(std::span<const std::uint8_t>(data + 1, size - 1));
  qrv::TelnetShared shared;
  shared.SetMode(data[0] & 1);
  if ((data[0] & 2) != 0) (void)shared.OfferInput("dir");
  qrv::TelnetSession session(stream, key, shared);
  session.SetQuietWait(std::chrono::milliseconds(0));
  qrv::TerminalTextFilter filter;
  std::string shown;
  for (;;) {
    qrv::TelnetEnd end = qrv::TelnetEnd::kRunning;
    try {
      end = session.Round();
    } catch (const std::exception&) {
      end = qrv::TelnetEnd::kServerClosed;
    }
    shown.clear();
    filter.Filter(shared.TakeOutput(), shown);
    if (end != qrv::TelnetEnd::kRunning) break;
  }
  return 0;
}
