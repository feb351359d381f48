// UDP sockets on POSIX systems.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/error.h"
#include "core/platform/udp_socket.h"

namespace qrv::platform {
namespace {

// Fills an IPv4 address from numeric dotted text only: inet_pton returns 1 only on success, so a
// host name such as "localhost" or an IPv6 address yields false. The struct is zeroed first so its
// padding bytes are not left undefined, and the port is put in network byte order.
bool ToSockaddr(const std::string& address, std::uint16_t port, sockaddr_in& out) {
  out = {};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  return ::inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

}  // namespace

// SOCK_CLOEXEC keeps the descriptor from passing into programs this process later starts with
// exec. The errno from socket() goes into the Error with its text.
UdpSocket::UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) {
    throw Error(ErrorKind::kConnectionFailed,
                "cannot create a UDP socket: " + std::string(std::strerror(errno)), errno);
  }
}

// fd_ is only negative when construction threw, so a built object always closes here.
UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

void UdpSocket::Bind(const std::string& address, std::uint16_t port) {
  sockaddr_in local;
  if (!ToSockaddr(address, port, local)) {
    throw Error(ErrorKind::kConnectionFailed, "not a numeric IPv4 address: " + address);
  }
  // Fails, among other reasons, when the port is taken or the address is not one of this
  // machine's.
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    throw Error(ErrorKind::kConnectionFailed,
                "cannot bind " + address + ": " + std::string(std::strerror(errno)), errno);
  }
}

std::uint16_t UdpSocket::Port() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // Reads back the port actually bound, for example the one the system chose after Bind with port
  // 0; 0 when the query fails.
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

bool UdpSocket::SendTo(const std::string& address, std::uint16_t port,
                       std::span<const std::uint8_t> bytes, bool broadcast) {
  sockaddr_in remote;
  if (!ToSockaddr(address, port, remote)) return false;
  // Set on every call, so a send with broadcast false also withdraws a permission an earlier
  // broadcast send granted.
  const int on = broadcast ? 1 : 0;
  ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), 0,
                                reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
  // Succeeds only when the whole datagram was accepted.
  return sent == static_cast<ssize_t>(bytes.size());
}

std::optional<std::vector<std::uint8_t>> UdpSocket::Receive(Timeout timeout) {
  pollfd fd{fd_, POLLIN, 0};
  // poll takes the count as milliseconds, and -1 makes it wait without end.
  const int waitMs = IsInfinite(timeout) ? -1 : static_cast<int>(timeout.count());
  int ready;
  do {
    ready = ::poll(&fd, 1, waitMs);
  } while (ready < 0 && errno == EINTR);
  // 0 means the wait passed; a negative result is any other poll failure, reported the same way.
  if (ready <= 0) return std::nullopt;
  // 65536 bytes holds the largest possible UDP payload, so recv never cuts a datagram short; the
  // vector is then shrunk to the bytes received.
  std::vector<std::uint8_t> datagram(65536);
  const ssize_t got = ::recv(fd_, datagram.data(), datagram.size(), 0);
  if (got < 0) return std::nullopt;
  datagram.resize(static_cast<std::size_t>(got));
  return datagram;
}

}  // namespace qrv::platform
