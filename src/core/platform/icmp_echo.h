// One ICMP echo to an IPv4 address: through an unprivileged ICMP datagram socket where the
// system allows it, a raw socket otherwise.
#pragma once

#include <memory>
#include <string>

#include "core/base/timeout.h"

namespace qrv::platform {

class Cancellation;

// True when an echo reply came back in time. False when the address is not IPv4, no ICMP
// socket can be opened, nothing answered, or `cancel` (may be null) was raised meanwhile:
// never an error.
bool SendIcmpEcho(const std::string& ipv4Address, Timeout timeout,
                  const Cancellation* cancel = nullptr);

// Whether this process may open an ICMP socket of either kind at all.
bool CanSendIcmpEcho();

// One ICMP socket that many threads send echoes through at once (a search's probes). A raw
// socket receives every echo reply of the host, so one socket per probe would read each
// reply as often as probes run; here one reader hands each reply to the echo it answers,
// matched by address and sequence number.
class IcmpEchoSocket {
 public:
  enum class Kind { kNone, kDatagram, kRaw };

  // Opens the socket: an unprivileged datagram socket first, a raw socket as the fallback.
  IcmpEchoSocket();
  // Wakes every waiting echo and waits for the reader.
  ~IcmpEchoSocket();
  IcmpEchoSocket(const IcmpEchoSocket&) = delete;
  IcmpEchoSocket& operator=(const IcmpEchoSocket&) = delete;

  // kNone: neither kind could be opened, and every Echo gives false.
  Kind Opened() const noexcept;

  // Any thread: one echo to the IPv4 address. True when its reply came in time; false when
  // the address is not IPv4, the socket is not open, nothing answered, or `cancel` (may be
  // null) was raised meanwhile.
  bool Echo(const std::string& ipv4Address, Timeout timeout, const Cancellation* cancel);

  // Any thread: every echo waiting now looks at its cancellation again at once.
  void WakeAll() noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qrv::platform
