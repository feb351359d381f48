// The TCP client of every session: a connected socket with the session's connect and read
// timeouts, a receive buffer, and Stop() to end a blocked read from another thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/timeout.h"
#include "core/platform/tcp_socket.h"
#include "core/wire/byte_stream.h"

namespace qrv {

inline constexpr Timeout kDefaultConnectTimeout = std::chrono::seconds(10);
inline constexpr Timeout kDefaultReadTimeout = std::chrono::seconds(15);

class TcpStream final : public IByteStream {
 public:
  TcpStream();
  // Adopts a connected socket (from a listener's Accept).
  explicit TcpStream(platform::TcpSocket socket);
  ~TcpStream() override;

  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Timeouts may be changed before or between operations; kNoTimeout waits for ever.
  void SetConnectTimeout(Timeout timeout) { connectTimeout_ = timeout; }
  void SetReadTimeout(Timeout timeout) { readTimeout_ = timeout; }
  Timeout ReadTimeout() const { return readTimeout_; }

  // Connects with Nagle's algorithm off. Throws Error: kConnectionFailed, kTimeout, kCancelled.
  void Connect(const std::string& host, std::uint16_t port,
               const platform::IHostResolver& resolver = platform::SystemResolver());

  void ReadExact(std::span<std::uint8_t> out) override;
  std::size_t ReadSome(std::span<std::uint8_t> out) override;
  // Writes wait for the peer at most the read timeout per wait.
  void WriteAll(std::span<const std::uint8_t> bytes) override;

  // Ends the sending direction; reads go on until the peer closes (then kConnectionClosed).
  void ShutdownSend() noexcept { socket_.ShutdownSend(); }

  // Any thread: wakes a blocked connect, read or write (it fails with kCancelled) and shuts
  // the connection down. The owner then joins the worker and calls Close.
  void Stop() noexcept { socket_.Abort(); }
  bool IsStopped() const noexcept { return socket_.IsAborted(); }
  void Close() noexcept { socket_.Close(); }
  bool IsOpen() const noexcept { return socket_.IsOpen(); }
  std::string PeerAddress() const { return socket_.PeerAddress(); }

 private:
  // Refills the receive buffer; throws kConnectionClosed when the peer has closed.
  void Fill();

  // Large enough that small units (integers, lines) rarely cost a system call each.
  static constexpr std::size_t kReceiveBufferSize = 64 * 1024;

  platform::TcpSocket socket_;
  Timeout connectTimeout_ = kDefaultConnectTimeout;
  Timeout readTimeout_ = kDefaultReadTimeout;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t begin_ = 0;  // first unread byte in buffer_
  std::size_t end_ = 0;    // one past the last received byte
};

}  // namespace qrv
