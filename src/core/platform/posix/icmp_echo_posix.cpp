// ICMP echo on POSIX systems. An unprivileged datagram socket (Linux, when the group is in
// net.ipv4.ping_group_range) comes first; a raw socket needs privileges and is the fallback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/platform/cancellation.h"
#include "core/platform/icmp_echo.h"

namespace qrv::platform {
namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;

std::uint16_t Checksum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    sum += (data[i] << 8) | data[i + 1];
  if (size % 2 != 0) sum += data[size - 1] << 8;
  while (sum >> 16)
    sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool CanSendIcmpEcho() {
  Fd datagram(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  if (datagram.Get() >= 0) return true;
  Fd raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
  return raw.Get() >= 0;
}

bool SendIcmpEcho(const std::string& ipv4Address, Timeout timeout, const Cancellation* cancel) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  if (::inet_pton(AF_INET, ipv4Address.c_str(), &target.sin_addr) != 1) return false;

  bool raw = false;
  Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  Fd rawFd(fd.Get() < 0 ? ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP) : -1);
  const int socket = fd.Get() >= 0 ? fd.Get() : rawFd.Get();
  raw = fd.Get() < 0;
  if (socket < 0) return false;

  // The identifier tells our replies from other programs' on a raw socket (a datagram
  // socket's kernel sets and filters it by itself); the sequence tells this echo from earlier.
  static std::atomic<std::uint16_t> nextSequence{1};
  const std::uint16_t sequence = nextSequence++;
  const std::uint16_t identifier = static_cast<std::uint16_t>(::getpid());
  std::uint8_t request[8] = {kEchoRequest,
                             0,
                             0,
                             0,
                             static_cast<std::uint8_t>(identifier >> 8),
                             static_cast<std::uint8_t>(identifier),
                             static_cast<std::uint8_t>(sequence >> 8),
                             static_cast<std::uint8_t>(sequence)};
  const std::uint16_t sum = Checksum(request, sizeof request);
  request[2] = static_cast<std::uint8_t>(sum >> 8);
  request[3] = static_cast<std::uint8_t>(sum);
  if (::sendto(socket, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof target) != static_cast<ssize_t>(sizeof request)) {
    return false;
  }

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd polls[2] = {{socket, POLLIN, 0},
                       {cancel != nullptr ? cancel->WaitDescriptor() : -1, POLLIN, 0}};
    const int ready = ::poll(polls, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || polls[1].revents != 0) return false;
    std::uint8_t reply[1500];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got =
        ::recvfrom(socket, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got <= 0 || from.sin_addr.s_addr != target.sin_addr.s_addr) continue;
    // A raw socket hands over the IP header too; a datagram socket only the ICMP message.
    std::size_t offset = 0;
    if (raw) offset = static_cast<std::size_t>(reply[0] & 0x0F) * 4;
    if (static_cast<std::size_t>(got) < offset + 8) continue;
    const std::uint8_t* icmp = reply + offset;
    const std::uint16_t replySequence = static_cast<std::uint16_t>((icmp[6] << 8) | icmp[7]);
    const std::uint16_t replyIdentifier = static_cast<std::uint16_t>((icmp[4] << 8) | icmp[5]);
    if (icmp[0] != kEchoReply || replySequence != sequence) continue;
    if (raw && replyIdentifier != identifier) continue;
    return true;
  }
}

}  // namespace qrv::platform
