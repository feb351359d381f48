// A UDP socket for wake-on-LAN packets, discovery and the tests that receive them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/timeout.h"

namespace qrv::platform {

class UdpSocket {
 public:
  UdpSocket();  // an IPv4 socket; throws Error(kConnectionFailed) when none can be made
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds a numeric IPv4 address and port (0: the system picks). Throws Error.
  void Bind(const std::string& address, std::uint16_t port);
  std::uint16_t Port() const;

  // Sends one datagram; broadcast allows a broadcast destination. False when it was not sent.
  bool SendTo(const std::string& address, std::uint16_t port, std::span<const std::uint8_t> bytes,
              bool broadcast);

  // The next datagram, or nothing when the timeout passed.
  std::optional<std::vector<std::uint8_t>> Receive(Timeout timeout);

 private:
  int fd_ = -1;
};

}  // namespace qrv::platform
