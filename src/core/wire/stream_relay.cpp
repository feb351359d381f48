/*
 * Copies bytes both ways between two streams, one direction on a helper thread and the other on
 * the caller's; whichever direction ends first stops both streams, which wakes the other.
 */
#include "core/wire/stream_relay.h"

#include <array>
#include <cstdint>
#include <span>
#include <thread>

#include "core/base/error.h"
#include "core/base/timeout.h"

namespace qrv {
namespace {

void Pump(TcpStream& from, TcpStream& to) {
  std::array<std::uint8_t, 64 * 1024> buffer;
  try {
    for (;;) {
      const std::size_t got = from.ReadSome(buffer);
      to.WriteAll(std::span(buffer).first(got));
    }
  } catch (const Error&) {
    // Either side closed or failed: the session is over.
  }
  // Stopping both streams unblocks the opposite Pump's read, so back.join() can return.
  from.Stop();
  to.Stop();
}

}  // namespace

void RelayStreams(TcpStream& first, TcpStream& second) {
  first.SetReadTimeout(kNoTimeout);
  second.SetReadTimeout(kNoTimeout);
  std::thread back([&] { Pump(second, first); });
  Pump(first, second);
  back.join();
}

}  // namespace qrv
