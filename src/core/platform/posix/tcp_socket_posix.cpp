// TCP sockets on POSIX systems: non-blocking descriptors, every wait a poll() on the socket
// and on a wake-up pipe that Abort() writes to.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/base/error.h"
#include "core/platform/cancellation.h"
#include "core/platform/tcp_socket.h"

namespace qrv::platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// Time left until a deadline, as poll()'s milliseconds (-1: no deadline).
int RemainingMilliseconds(std::optional<Clock::time_point> deadline) {
  // Rounds up, so 1500.2 ms left waits 1501 ms rather than returning early. A passed deadline
  // gives 0, which makes poll return at once, and large values are clamped to int range.
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), INT32_MAX));
}

// An infinite timeout yields no deadline, which RemainingMilliseconds turns into poll's -1.
std::optional<Clock::time_point> DeadlineAfter(Timeout timeout) {
  if (IsInfinite(timeout)) return std::nullopt;
  return Clock::now() + timeout;
}

enum class WaitResult { kReady, kTimedOut, kWoken };

// Waits until fd has one of `events` or the wake pipe is readable.
WaitResult WaitFor(int fd, short events, int wakeFd, std::optional<Clock::time_point> deadline) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, RemainingMilliseconds(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw Error(ErrorKind::kConnectionClosed, "poll failed: " + ErrnoText(errno), errno);
    }
    // The wake pipe is checked first, so a cancellation wins even when fd became ready at the same
    // moment. POLLERR or POLLHUP on fd counts as ready, leaving the caller's next call to report
    // the error.
    if (fds[1].revents != 0) return WaitResult::kWoken;
    if (ready == 0) return WaitResult::kTimedOut;
    return WaitResult::kReady;
  }
}

struct AddrInfoDeleter {
  void operator()(addrinfo* info) const noexcept { ::freeaddrinfo(info); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

AddrInfoPtr ParseNumeric(const std::string& address, std::uint16_t port, int flags = 0) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | flags;
  addrinfo* result = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &result) != 0) return nullptr;
  return AddrInfoPtr(result);
}

std::string NumericHost(const sockaddr* address, socklen_t length) {
  char host[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  if (::getnameinfo(address, length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return {};
  }
  const bool isIpv6 = address->sa_family == AF_INET6;
  return (isIpv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + service;
}

class GetAddrInfoResolver final : public IHostResolver {
 public:
  // Returns every address getaddrinfo gives as numeric text, in its order; a failed look-up
  // returns an empty list.
  std::vector<std::string> Resolve(const std::string& host) const override {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return {};
    AddrInfoPtr owned(result);
    std::vector<std::string> addresses;
    for (const addrinfo* it = result; it != nullptr; it = it->ai_next) {
      char text[NI_MAXHOST] = {};
      if (::getnameinfo(it->ai_addr, it->ai_addrlen, text, sizeof text, nullptr, 0,
                        NI_NUMERICHOST) == 0) {
        addresses.emplace_back(text);
      }
    }
    return addresses;
  }

  // NI_NAMEREQD makes getnameinfo fail instead of returning the numeric form, so an address
  // without a name gives an empty string.
  std::string ReverseResolve(const std::string& ipv4Address) const override {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, ipv4Address.c_str(), &address.sin_addr) != 1) return {};
    // Loopback names come from the hosts file alone: a scan of 127.x never asks a name server.
    if (ReverseIsLocal(ipv4Address)) {
      // Constructed once, on first use; C++ makes that initialisation thread-safe.
      static const HostsFileResolver hosts("/etc/hosts");
      return hosts.ReverseResolve(ipv4Address);
    }
    char name[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, name,
                      sizeof name, nullptr, 0, NI_NAMEREQD) != 0) {
      return {};
    }
    return name;
  }

  bool ReverseIsLocal(const std::string& ipv4Address) const override {
    in_addr address{};
    return ::inet_pton(AF_INET, ipv4Address.c_str(), &address) == 1 &&
           (ntohl(address.s_addr) >> 24) == 127;
  }
};

// Resetting to -1 makes repeated closes harmless and keeps a reused descriptor number from being
// closed by mistake.
void CloseFd(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct WakePipe {
  int readFd = -1;
  int writeFd = -1;

  WakePipe() {
    int fds[2];
    // Non-blocking, so Wake never stalls when the pipe is full. Close-on-exec keeps the pipe out
    // of started programs.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
      throw Error(ErrorKind::kConnectionFailed, "cannot create a pipe: " + ErrnoText(errno), errno);
    }
    readFd = fds[0];
    writeFd = fds[1];
  }
  ~WakePipe() {
    CloseFd(readFd);
    CloseFd(writeFd);
  }
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  // The byte is never read back: once woken, every later wait wakes at once too.
  void Wake() const noexcept {
    const char byte = 1;
    // The result is ignored: if the pipe is full, it is already readable and waiters wake anyway.
    [[maybe_unused]] const auto written = ::write(writeFd, &byte, 1);
  }
};

// A name look-up running on a thread of its own. The thread holds the look-up alive, so
// the waiter may give up and leave at any time.
struct Lookup {
  WakePipe done;  // written once the answer is in `addresses`
  std::mutex mutex;
  std::vector<std::string> addresses;  // guarded by mutex
};

// Waits for the resolver's answer until the deadline or until stopFd is readable. Throws
// Error: kTimeout, kCancelled (with `cancelledText`), kConnectionFailed when no thread starts.
std::vector<std::string> ResolveInBackground(const IHostResolver& resolver, const std::string& host,
                                             std::optional<Clock::time_point> deadline, int stopFd,
                                             const std::string& cancelledText) {
  // The thread holds its own shared_ptr, so the pipe and vector outlive an early return here.
  // `resolver` is captured by reference and has to live until the thread finishes, as the static
  // SystemResolver does.
  auto lookup = std::make_shared<Lookup>();
  try {
    std::thread([lookup, &resolver, host] {
      std::vector<std::string> addresses = resolver.Resolve(host);
      {
        std::scoped_lock lock(lookup->mutex);
        lookup->addresses = std::move(addresses);
      }
      lookup->done.Wake();
    }).detach();
  } catch (const std::system_error& error) {
    // std::thread's constructor throws std::system_error when no thread can be started.
    throw Error(ErrorKind::kConnectionFailed,
                "cannot look up " + host + ": no thread for the look-up: " + error.what());
  }
  switch (WaitFor(lookup->done.readFd, POLLIN, stopFd, deadline)) {
    case WaitResult::kReady:
      break;
    case WaitResult::kWoken:
      throw Error(ErrorKind::kCancelled, cancelledText);
    case WaitResult::kTimedOut:
      throw Error(ErrorKind::kTimeout, "the name " + host + " was not found in time");
  }
  // This lock pairs with the thread's lock; once the pipe is readable, the vector holds the
  // complete answer.
  std::scoped_lock lock(lookup->mutex);
  return lookup->addresses;
}

}  // namespace

std::vector<std::string> ResolveWithin(const IHostResolver& resolver, const std::string& host,
                                       Timeout timeout, const Cancellation* cancel) {
  // An already-cancelled call returns before any thread is started.
  if (cancel != nullptr && cancel->IsCancelled())
    throw Error(ErrorKind::kCancelled, "the look-up was cancelled");
  // Without a cancellation, a pipe nobody writes to stands in for it.
  std::optional<WakePipe> never;
  if (cancel == nullptr) never.emplace();
  return ResolveInBackground(resolver, host, DeadlineAfter(timeout),
                             cancel != nullptr ? cancel->WaitDescriptor() : never->readFd,
                             "the look-up was cancelled");
}

// Returns an empty string for cancellation, timeout, a failed thread start or an address with no
// name. Loopback addresses are answered inline from the hosts file.
std::string ReverseResolveWithin(const IHostResolver& resolver, const std::string& ipv4Address,
                                 Timeout timeout, const Cancellation* cancel) {
  if (cancel != nullptr && cancel->IsCancelled()) return {};
  if (resolver.ReverseIsLocal(ipv4Address)) return resolver.ReverseResolve(ipv4Address);
  struct ReverseLookup {
    WakePipe done;
    std::mutex mutex;
    std::string name;  // guarded by mutex
  };
  std::shared_ptr<ReverseLookup> lookup;
  std::optional<WakePipe> never;
  try {
    lookup = std::make_shared<ReverseLookup>();
    if (cancel == nullptr) never.emplace();
    std::thread([lookup, &resolver, ipv4Address] {
      std::string name = resolver.ReverseResolve(ipv4Address);
      {
        std::scoped_lock lock(lookup->mutex);
        lookup->name = std::move(name);
      }
      lookup->done.Wake();
    }).detach();
  } catch (const std::exception&) {
    // Any std::exception thrown while starting the look-up, such as bad_alloc or system_error,
    // gives an empty name rather than an error.
    return {};
  }
  const int stopFd = cancel != nullptr ? cancel->WaitDescriptor() : never->readFd;
  if (WaitFor(lookup->done.readFd, POLLIN, stopFd, DeadlineAfter(timeout)) != WaitResult::kReady)
    return {};
  std::scoped_lock lock(lookup->mutex);
  return lookup->name;
}

const IHostResolver& SystemResolver() {
  // One instance serves every caller for the program's lifetime.
  static const GetAddrInfoResolver resolver;
  return resolver;
}

// ---------------------------------------------------------------------------------------
// TcpSocket

struct TcpSocket::State {
  // Held through unique_ptr, so a moved-from TcpSocket has a null state_, which each method
  // checks.
  WakePipe wake;
  std::mutex fdMutex;  // guards fd against Abort/Close racing with Connect's assignment
  int fd = -1;
  // Abort only ever sets this flag, so a socket stays aborted for good.
  std::atomic<bool> aborted{false};

  void SetFd(int newFd) {
    std::scoped_lock lock(fdMutex);
    fd = newFd;
  }

  [[noreturn]] void ThrowCancelled() const {
    throw Error(ErrorKind::kCancelled, "the connection was stopped");
  }

  [[noreturn]] void ThrowClosed(int error) const {
    // After Abort, the shutdown makes recv and send fail; those failures are reported as
    // cancellation rather than a lost connection.
    if (aborted.load()) ThrowCancelled();
    throw Error(ErrorKind::kConnectionClosed, "connection lost: " + ErrnoText(error), error);
  }
};

TcpSocket::TcpSocket() : state_(std::make_unique<State>()) {}
TcpSocket::~TcpSocket() {
  Close();
}
TcpSocket::TcpSocket(TcpSocket&& other) noexcept = default;

// The socket's own descriptor is closed before it takes over the other's state.
TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    state_ = std::move(other.state_);
  }
  return *this;
}

// One deadline covers both the look-up and every connection attempt. Addresses are tried in order
// and the first success is kept. A timeout or cancellation ends the whole call at once instead of
// moving on to the next address; other failures report the last errno.
void TcpSocket::Connect(const std::string& host, std::uint16_t port, Timeout timeout,
                        const IHostResolver& resolver) {
  if (!state_) throw std::logic_error("TcpSocket used after move");
  if (state_->aborted.load()) state_->ThrowCancelled();
  const auto deadline = DeadlineAfter(timeout);

  std::vector<AddrInfoPtr> candidates;
  if (auto numeric = ParseNumeric(host, port)) {
    candidates.push_back(std::move(numeric));
  } else {
    // The look-up waits on the socket's own wake pipe, so Abort also stops a slow name resolution.
    const std::vector<std::string> addresses = ResolveInBackground(
        resolver, host, deadline, state_->wake.readFd, "the connection was stopped");
    for (const std::string& address : addresses) {
      if (auto parsed = ParseNumeric(address, port)) candidates.push_back(std::move(parsed));
    }
  }
  if (candidates.empty()) {
    throw Error(ErrorKind::kConnectionFailed, "unknown host " + host);
  }

  int lastError = 0;
  for (const AddrInfoPtr& candidate : candidates) {
    for (const addrinfo* it = candidate.get(); it != nullptr; it = it->ai_next) {
      int fd = ::socket(it->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        lastError = errno;
        continue;
      }
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      int result = ::connect(fd, it->ai_addr, it->ai_addrlen);
      // A non-blocking connect reports EINPROGRESS. The socket turns writable once the attempt
      // finishes, and SO_ERROR then gives the outcome.
      if (result != 0 && errno == EINPROGRESS) {
        const WaitResult wait = WaitFor(fd, POLLOUT, state_->wake.readFd, deadline);
        if (wait != WaitResult::kReady) {
          ::close(fd);
          if (wait == WaitResult::kWoken) state_->ThrowCancelled();
          throw Error(ErrorKind::kTimeout,
                      "no answer from " + host + ":" + std::to_string(port) + " in time");
        }
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        result = error == 0 ? 0 : -1;
        // Putting the outcome in errno lets the shared failure path below record it as lastError.
        errno = error;
      }
      if (result == 0) {
        state_->SetFd(fd);
        // An Abort between the wait and SetFd found no descriptor to shut down.
        if (state_->aborted.load()) {
          Close();
          state_->ThrowCancelled();
        }
        return;
      }
      lastError = errno;
      ::close(fd);
    }
  }
  throw Error(
      ErrorKind::kConnectionFailed,
      "cannot connect to " + host + ":" + std::to_string(port) + ": " + ErrnoText(lastError),
      lastError);
}

// The deadline is fixed on entry. With a 5 s timeout, if readiness after 2 s still ends in EAGAIN,
// only 3 s remain.
std::size_t TcpSocket::Receive(void* buffer, std::size_t capacity, Timeout timeout) {
  if (!state_ || state_->fd < 0) throw Error(ErrorKind::kConnectionClosed, "not connected");
  const auto deadline = DeadlineAfter(timeout);
  for (;;) {
    if (state_->aborted.load()) state_->ThrowCancelled();
    const ssize_t received = ::recv(state_->fd, buffer, capacity, 0);
    if (received > 0) return static_cast<std::size_t>(received);
    // 0 is an orderly close by the peer. After Abort's SHUT_RDWR, recv also returns 0, which is
    // reported as cancellation instead.
    if (received == 0) {
      if (state_->aborted.load()) state_->ThrowCancelled();
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) state_->ThrowClosed(errno);
    const WaitResult wait = WaitFor(state_->fd, POLLIN, state_->wake.readFd, deadline);
    if (wait == WaitResult::kWoken) state_->ThrowCancelled();
    if (wait == WaitResult::kTimedOut) {
      throw Error(ErrorKind::kTimeout, "the server did not answer in time");
    }
  }
}

void TcpSocket::SendAll(const void* bytes, std::size_t count, Timeout timeout) {
  if (!state_ || state_->fd < 0) throw Error(ErrorKind::kConnectionClosed, "not connected");
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    if (state_->aborted.load()) state_->ThrowCancelled();
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE, and EPIPE reaches
    // ThrowClosed.
    const ssize_t sent = ::send(state_->fd, next, count, MSG_NOSIGNAL);
    if (sent > 0) {
      next += sent;
      count -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) state_->ThrowClosed(errno);
    // A fresh deadline is taken on each wait, so the timeout limits each stall rather than the
    // whole transfer.
    const WaitResult wait =
        WaitFor(state_->fd, POLLOUT, state_->wake.readFd, DeadlineAfter(timeout));
    if (wait == WaitResult::kWoken) state_->ThrowCancelled();
    if (wait == WaitResult::kTimedOut) {
      throw Error(ErrorKind::kTimeout, "the server took no data in time");
    }
  }
}

// Half-closes the connection: the peer sees end of stream, while this side can still receive.
void TcpSocket::ShutdownSend() noexcept {
  if (!state_) return;
  std::scoped_lock lock(state_->fdMutex);
  if (state_->fd >= 0) ::shutdown(state_->fd, SHUT_WR);
}

// The flag is set before waking, so each loop that wakes sees it and throws kCancelled. The
// shutdown under the lock reaches a descriptor Connect has just stored, and it cannot act on one
// that Close is closing. Abort is meant for another thread.
void TcpSocket::Abort() noexcept {
  if (!state_) return;
  state_->aborted.store(true);
  state_->wake.Wake();
  std::scoped_lock lock(state_->fdMutex);
  if (state_->fd >= 0) ::shutdown(state_->fd, SHUT_RDWR);
}

bool TcpSocket::IsAborted() const noexcept {
  return state_ && state_->aborted.load();
}

// Close leaves the aborted flag and the wake pipe as they are.
void TcpSocket::Close() noexcept {
  if (!state_) return;
  std::scoped_lock lock(state_->fdMutex);
  CloseFd(state_->fd);
}

bool TcpSocket::IsOpen() const noexcept {
  return state_ && state_->fd >= 0;
}

// Returns an empty string when the socket is not connected or when getpeername fails.
std::string TcpSocket::PeerAddress() const {
  if (!IsOpen()) return {};
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(state_->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  return NumericHost(reinterpret_cast<const sockaddr*>(&address), length);
}

// ---------------------------------------------------------------------------------------
// TcpListener

struct TcpListener::State {
  WakePipe wake;
  std::mutex fdMutex;
  int fd = -1;
  std::atomic<bool> aborted{false};
};

TcpListener::TcpListener() : state_(std::make_unique<State>()) {}
TcpListener::~TcpListener() {
  Close();
}

// Only numeric addresses are accepted. SO_REUSEADDR allows binding again while earlier connections
// linger in TIME_WAIT. Port 0 lets the kernel choose, and Port() then reports the choice.
void TcpListener::Listen(const std::string& address, std::uint16_t port) {
  AddrInfoPtr info = ParseNumeric(address, port, AI_PASSIVE);
  if (!info) throw Error(ErrorKind::kConnectionFailed, "not a numeric address: " + address);
  int fd = ::socket(info->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    throw Error(ErrorKind::kConnectionFailed, "cannot create a socket: " + ErrnoText(errno), errno);
  }
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, info->ai_addr, info->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const int error = errno;
    ::close(fd);
    throw Error(
        ErrorKind::kConnectionFailed,
        "cannot listen on " + address + ":" + std::to_string(port) + ": " + ErrnoText(error),
        error);
  }
  // A previous listening descriptor is closed and replaced under the lock.
  std::scoped_lock lock(state_->fdMutex);
  CloseFd(state_->fd);
  state_->fd = fd;
}

// Reads back the bound port, which is the kernel's choice when 0 was given; returns 0 when not
// listening.
std::uint16_t TcpListener::Port() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (state_->fd < 0 ||
      ::getsockname(state_->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

TcpSocket TcpListener::Accept(Timeout timeout) {
  if (state_->fd < 0) throw Error(ErrorKind::kConnectionFailed, "not listening");
  const auto deadline = DeadlineAfter(timeout);
  for (;;) {
    if (state_->aborted.load()) throw Error(ErrorKind::kCancelled, "the listener was stopped");
    // The accepted descriptor is created non-blocking and close-on-exec, as TcpSocket's waits
    // expect.
    const int fd = ::accept4(state_->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // The new socket gets its own state and wake pipe, so the listener's Abort does not reach
      // it.
      TcpSocket socket;
      socket.state_->SetFd(fd);
      return socket;
    }
    // ECONNABORTED means a client gave up before it was accepted, so the loop moves on to the next
    // one.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      throw Error(ErrorKind::kConnectionFailed, "accept failed: " + ErrnoText(errno), errno);
    }
    const WaitResult wait = WaitFor(state_->fd, POLLIN, state_->wake.readFd, deadline);
    if (wait == WaitResult::kWoken) throw Error(ErrorKind::kCancelled, "the listener was stopped");
    if (wait == WaitResult::kTimedOut) throw Error(ErrorKind::kTimeout, "no connection in time");
  }
}

// Unlike TcpSocket::Abort, no shutdown is done: the wake pipe ends any wait, and the flag makes
// every later Accept throw kCancelled.
void TcpListener::Abort() noexcept {
  state_->aborted.store(true);
  state_->wake.Wake();
}

void TcpListener::Close() noexcept {
  if (!state_) return;
  std::scoped_lock lock(state_->fdMutex);
  CloseFd(state_->fd);
}

}  // namespace qrv::platform
