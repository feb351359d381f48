// ICMP echo on POSIX systems. An unprivileged datagram socket (Linux, when the group is in
// net.ipv4.ping_group_range) comes first; a raw socket needs privileges and is the fallback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/platform/cancellation.h"
#include "core/platform/icmp_echo.h"

namespace qrv::platform {
namespace {

// ICMP type values for echo request and echo reply.
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;

// The Internet checksum: sums big-endian 16-bit words, adds an odd last byte as a high byte, folds
// carries back in and inverts; a sum of 0x1FFFE folds to 0xFFFF and yields 0.
std::uint16_t Checksum(const std::uint8_t* data, std::size_t size) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    sum += (data[i] << 8) | data[i + 1];
  if (size % 2 != 0) sum += data[size - 1] << 8;
  while (sum >> 16)
    sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// Closes an owned socket when the scope ends; holds -1 when the socket call failed.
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

// Reports whether either socket kind can be opened; the test sockets close on return.
bool CanSendIcmpEcho() {
  Fd datagram(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  if (datagram.Get() >= 0) return true;
  Fd raw(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
  return raw.Get() >= 0;
}

// Sends one echo on a socket of its own and waits for the matching reply; false on a bad address,
// no socket, a short send, the deadline or cancellation.
bool SendIcmpEcho(const std::string& ipv4Address, Timeout timeout, const Cancellation* cancel) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  if (::inet_pton(AF_INET, ipv4Address.c_str(), &target.sin_addr) != 1) return false;

  bool raw = false;
  Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  // The raw socket is only tried when the datagram socket failed.
  Fd rawFd(fd.Get() < 0 ? ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP) : -1);
  const int socket = fd.Get() >= 0 ? fd.Get() : rawFd.Get();
  raw = fd.Get() < 0;
  if (socket < 0) return false;

  // The identifier tells our replies from other programs' on a raw socket (a datagram
  // socket's kernel sets and filters it by itself); the sequence tells this echo from earlier.
  static std::atomic<std::uint16_t> nextSequence{1};
  const std::uint16_t sequence = nextSequence++;
  // The process id cut to 16 bits.
  const std::uint16_t identifier = static_cast<std::uint16_t>(::getpid());
  std::uint8_t request[8] = {kEchoRequest,
                             0,
                             0,
                             0,
                             static_cast<std::uint8_t>(identifier >> 8),
                             static_cast<std::uint8_t>(identifier),
                             static_cast<std::uint8_t>(sequence >> 8),
                             static_cast<std::uint8_t>(sequence)};
  // Computed while the checksum bytes are still zero, then stored big-endian in bytes 2 and 3.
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
    // Any event on the cancellation descriptor ends the wait, since its byte is never read back.
    if (ready <= 0 || polls[1].revents != 0) return false;
    std::uint8_t reply[1500];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got =
        ::recvfrom(socket, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    // Failed reads and replies from other hosts are skipped, and the wait goes on with the time
    // left.
    if (got <= 0 || from.sin_addr.s_addr != target.sin_addr.s_addr) continue;
    // A raw socket hands over the IP header too; a datagram socket only the ICMP message.
    std::size_t offset = 0;
    // The low nibble of the first IP byte counts 32-bit words: 0x45 gives a 20-byte header.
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

// ---------------------------------------------------------------------------------------
// The shared socket.

namespace qrv::platform {

// One socket shared by many Echo calls: a reader thread takes every reply and marks the matching
// waiting entry, while each Echo sleeps on answered until its flag, stopping or cancellation.
struct IcmpEchoSocket::State {
  int fd = -1;
  // Wake pipe: a byte written to wakeWrite makes the reader's poll return so it can exit.
  int wakeRead = -1, wakeWrite = -1;
  Kind kind = Kind::kNone;
  std::uint16_t identifier = 0;
  std::thread reader;
  std::mutex mutex;
  std::condition_variable answered;
  // Echoes waiting for their reply, by (address, sequence); the flag is set by the reader.
  std::map<std::pair<std::uint32_t, std::uint16_t>, bool> waiting;
  std::uint16_t nextSequence = 1;  // guarded by mutex
  std::atomic<bool> stopping{false};

  void Read() {
    std::uint8_t reply[1500];
    for (;;) {
      pollfd polls[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
      const int ready = ::poll(polls, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      // Exits on a poll error, a wake byte or stopping; the wake byte is never read.
      if (ready < 0 || polls[1].revents != 0 || stopping) return;
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      // MSG_DONTWAIT keeps the reader from blocking if no datagram is there when it reads.
      const ssize_t got = ::recvfrom(fd, reply, sizeof reply, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (got <= 0) continue;
      std::size_t offset = 0;
      if (kind == Kind::kRaw) offset = static_cast<std::size_t>(reply[0] & 0x0F) * 4;
      if (static_cast<std::size_t>(got) < offset + 8) continue;
      const std::uint8_t* icmp = reply + offset;
      if (icmp[0] != kEchoReply) continue;
      const auto replyIdentifier = static_cast<std::uint16_t>((icmp[4] << 8) | icmp[5]);
      if (kind == Kind::kRaw && replyIdentifier != identifier) continue;
      const auto sequence = static_cast<std::uint16_t>((icmp[6] << 8) | icmp[7]);
      std::scoped_lock lock(mutex);
      // The key holds the sender address as received, in network byte order like the key Echo
      // built from its target; replies no one waits for, including late ones after their Echo gave
      // up, are dropped.
      const auto it = waiting.find({from.sin_addr.s_addr, sequence});
      if (it == waiting.end()) continue;
      it->second = true;
      // notify_all because every Echo waits on the same condition variable and each checks only
      // its own flag.
      answered.notify_all();
    }
  }
};

// Opens a datagram socket, else a raw one, then the wake pipe, then starts the reader; a failure
// at any step leaves kind kNone, so Echo returns false.
IcmpEchoSocket::IcmpEchoSocket() : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  s.kind = Kind::kDatagram;
  if (s.fd < 0) {
    s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    s.kind = Kind::kRaw;
  }
  int pipeFds[2];
  if (s.fd < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
    s.kind = Kind::kNone;
    return;
  }
  s.wakeRead = pipeFds[0];
  s.wakeWrite = pipeFds[1];
  // Told apart from other programs' echoes on a raw socket; a datagram socket's kernel
  // chooses and filters the identifier itself.
  static std::atomic<std::uint16_t> nextIdentifier{0};
  // A per-process counter times a constant is added to the pid, so two sockets in one process get
  // different identifiers.
  s.identifier = static_cast<std::uint16_t>(::getpid() + 0x5A5A * ++nextIdentifier);
  try {
    // The thread keeps a reference to State, which stays valid because State is on the heap and
    // the destructor joins the thread before freeing it.
    s.reader = std::thread([&s] { s.Read(); });
  } catch (const std::system_error&) {
    ::close(s.fd);
    s.fd = -1;
    s.kind = Kind::kNone;
  }
}

IcmpEchoSocket::~IcmpEchoSocket() {
  State& s = *state_;
  // stopping is set before the wake byte, so the reader sees it however its poll returns; the join
  // comes before the closes, so the reader never polls a closed descriptor.
  s.stopping = true;
  if (s.wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(s.wakeWrite, &byte, 1);
  }
  if (s.reader.joinable()) s.reader.join();
  // Wakes any Echo still waiting, so its predicate sees stopping.
  WakeAll();
  if (s.fd >= 0) ::close(s.fd);
  if (s.wakeRead >= 0) ::close(s.wakeRead);
  if (s.wakeWrite >= 0) ::close(s.wakeWrite);
}

IcmpEchoSocket::Kind IcmpEchoSocket::Opened() const noexcept {
  return state_->kind;
}

void IcmpEchoSocket::WakeAll() noexcept {
  std::scoped_lock lock(state_->mutex);
  state_->answered.notify_all();
}

bool IcmpEchoSocket::Echo(const std::string& ipv4Address, Timeout timeout,
                          const Cancellation* cancel) {
  State& s = *state_;
  if (s.kind == Kind::kNone || (cancel != nullptr && cancel->IsCancelled())) return false;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  if (::inet_pton(AF_INET, ipv4Address.c_str(), &target.sin_addr) != 1) return false;

  // The lock is held while sending, so the reader cannot look for this key before it is in
  // waiting.
  std::unique_lock lock(s.mutex);
  // The next sequence number not waiting for this address (at most as many wait as probes run).
  std::uint16_t sequence = s.nextSequence++;
  while (s.waiting.contains({target.sin_addr.s_addr, sequence}))
    sequence = s.nextSequence++;
  const std::pair<std::uint32_t, std::uint16_t> key{target.sin_addr.s_addr, sequence};
  s.waiting.emplace(key, false);
  std::uint8_t request[8] = {kEchoRequest,
                             0,
                             0,
                             0,
                             static_cast<std::uint8_t>(s.identifier >> 8),
                             static_cast<std::uint8_t>(s.identifier),
                             static_cast<std::uint8_t>(sequence >> 8),
                             static_cast<std::uint8_t>(sequence)};
  const std::uint16_t sum = Checksum(request, sizeof request);
  request[2] = static_cast<std::uint8_t>(sum >> 8);
  request[3] = static_cast<std::uint8_t>(sum);
  bool result = false;
  if (::sendto(s.fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof target) == static_cast<ssize_t>(sizeof request)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // wait_until releases the lock while sleeping; the predicate is checked again on each notify
    // (a reply for any waiter, or WakeAll) and at the deadline, so a cancellation is noticed only
    // at those moments.
    s.answered.wait_until(lock, deadline, [&] {
      return s.waiting.at(key) || s.stopping || (cancel != nullptr && cancel->IsCancelled());
    });
    // Read under the lock: true only if the reply came; a timeout, stopping or cancellation leaves
    // false.
    result = s.waiting.at(key);
  }
  // Erased on every path, so the same address and sequence can be used again.
  s.waiting.erase(key);
  return result;
}

}  // namespace qrv::platform
