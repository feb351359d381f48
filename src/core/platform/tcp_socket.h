// TCP sockets with timeouts and a cancel that wakes a blocked call from another thread.
//
// A socket is created first and connected afterwards, so the thread that owns a session can
// hold it and call Abort() while a worker thread is blocked in Connect, Receive or Send.
// Abort never closes: the owner joins the worker, then calls Close (a close under a blocked
// call would free the descriptor number for reuse while the call still holds it).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/timeout.h"

namespace qrv::platform {

// Turns a host name into numeric addresses. Numeric addresses never reach a resolver, so
// tests that inject one can be sure nothing leaves the machine.
//
// A look-up may block for as long as the system's resolver takes. Connect and ResolveWithin
// therefore run it on a thread of its own and stop waiting for it at their deadline or when
// cancelled; that thread finishes the look-up on its own and drops the answer, so a resolver
// must outlive every look-up it was given (the system's lives as long as the program).
class IHostResolver {
 public:
  virtual ~IHostResolver() = default;
  // Numeric IPv4 or IPv6 addresses for the host, best first; empty if it has none.
  virtual std::vector<std::string> Resolve(const std::string& host) const = 0;
  // The name of a numeric IPv4 address (reverse look-up); empty when it has none. A resolver
  // that does not look names up this way keeps this answer.
  virtual std::string ReverseResolve(const std::string& ipv4Address) const {
    (void)ipv4Address;
    return {};
  }
  // True when ReverseResolve answers this address from local data at once (no name server
  // is asked), so a caller need not bound its wait on a thread of its own.
  virtual bool ReverseIsLocal(const std::string& ipv4Address) const {
    (void)ipv4Address;
    return false;
  }
};

// The system's resolver (getaddrinfo; getnameinfo for reverse look-ups, which answers
// loopback addresses, 127.0.0.0/8, from the hosts file alone and never asks a name server).
const IHostResolver& SystemResolver();

// Names and addresses from one file in the hosts format ("address name alias..." a line,
// "#" starts a comment), read when made. Forward: every address listed for the name (case
// does not matter), in file order; numeric addresses pass through. Reverse: the first name
// listed for the address.
class HostsFileResolver final : public IHostResolver {
 public:
  // An unreadable file knows no names.
  explicit HostsFileResolver(const std::string& path);
  std::vector<std::string> Resolve(const std::string& host) const override;
  std::string ReverseResolve(const std::string& ipv4Address) const override;
  bool ReverseIsLocal(const std::string&) const override { return true; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;  // address, name
};

class Cancellation;

// The resolver's answer for a host name, waiting at most `timeout` and no longer than until
// `cancel` (may be null) is raised. Throws Error: kTimeout, kCancelled.
std::vector<std::string> ResolveWithin(const IHostResolver& resolver, const std::string& host,
                                       Timeout timeout, const Cancellation* cancel);

// The resolver's name for an address, waiting at most `timeout` and no longer than until
// `cancel` (may be null) is raised; empty when it has none, did not answer in time or was
// cancelled (never an error: a name only adds to what is known of the address).
std::string ReverseResolveWithin(const IHostResolver& resolver, const std::string& ipv4Address,
                                 Timeout timeout, const Cancellation* cancel);

class TcpSocket {
 public:
  TcpSocket();
  ~TcpSocket();
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to host:port, trying each resolved address in turn within one overall timeout,
  // which the name look-up counts against too; Abort ends the look-up's wait as well. Nagle's
  // algorithm is switched off. Throws Error: kConnectionFailed, kTimeout, kCancelled.
  void Connect(const std::string& host, std::uint16_t port, Timeout timeout,
               const IHostResolver& resolver = SystemResolver());

  // Reads what is available, at most `capacity` bytes, waiting up to `timeout` for the first
  // byte. Returns 0 when the peer closed the connection in order. Throws Error: kTimeout,
  // kCancelled, kConnectionClosed (reset).
  std::size_t Receive(void* buffer, std::size_t capacity, Timeout timeout);

  // Writes all bytes; `timeout` bounds each wait for the peer to take more. Throws Error:
  // kTimeout, kCancelled, kConnectionClosed.
  void SendAll(const void* bytes, std::size_t count, Timeout timeout);

  // Ends the sending direction in order (the peer reads the end of the stream); receiving
  // goes on until the peer closes its side.
  void ShutdownSend() noexcept;

  // Safe from any thread at any time: every blocked and later call fails with kCancelled.
  void Abort() noexcept;
  bool IsAborted() const noexcept;

  // Releases the descriptor. Only the owner calls it, after the users of the socket ended.
  void Close() noexcept;
  bool IsOpen() const noexcept;

  // "address:port" of the other end, or empty when not connected.
  std::string PeerAddress() const;

 private:
  friend class TcpListener;
  struct State;
  std::unique_ptr<State> state_;
};

// A listening socket for the server peer and the callback listener.
class TcpListener {
 public:
  TcpListener();
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Binds a numeric address ("127.0.0.1", "::1", "0.0.0.0") and a port (0: the system picks
  // one) and listens. Throws Error(kConnectionFailed).
  void Listen(const std::string& address, std::uint16_t port);
  // The port actually bound.
  std::uint16_t Port() const;

  // Waits for the next connection. Throws Error: kTimeout, kCancelled.
  TcpSocket Accept(Timeout timeout);

  void Abort() noexcept;
  void Close() noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qrv::platform
