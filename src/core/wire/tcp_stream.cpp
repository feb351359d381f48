// Buffered TCP stream with the session's timeouts.
#include "core/wire/tcp_stream.h"

#include <algorithm>
#include <cstring>

#include "core/base/error.h"

namespace qrv {

TcpStream::TcpStream() : buffer_(new std::uint8_t[kReceiveBufferSize]) {}

TcpStream::TcpStream(platform::TcpSocket socket)
    : socket_(std::move(socket)), buffer_(new std::uint8_t[kReceiveBufferSize]) {}

TcpStream::~TcpStream() = default;

void TcpStream::Connect(const std::string& host, std::uint16_t port,
                        const platform::IHostResolver& resolver) {
  // Discards any bytes buffered from an earlier connection, so reads start fresh on the new one.
  begin_ = end_ = 0;
  socket_.Connect(host, port, connectTimeout_, resolver);
}

void TcpStream::Fill() {
  // Only reached when begin_ == end_, so replacing the buffer contents loses no unread byte.
  begin_ = 0;
  end_ = socket_.Receive(buffer_.get(), kReceiveBufferSize, readTimeout_);
  if (end_ == 0) throw Error(ErrorKind::kConnectionClosed, "the server closed the connection");
}

void TcpStream::ReadExact(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (begin_ == end_) {
      // Large reads go straight into the caller's memory instead of through the buffer.
      const std::size_t wanted = out.size() - done;
      // With the 64 KiB buffer, a 100000-byte read with nothing buffered goes straight to the
      // caller; if Receive returns less, the loop repeats, and once the remainder drops below 64
      // KiB it goes through Fill instead.
      if (wanted >= kReceiveBufferSize) {
        const std::size_t received = socket_.Receive(out.data() + done, wanted, readTimeout_);
        if (received == 0) {
          throw Error(ErrorKind::kConnectionClosed, "the server closed the connection");
        }
        done += received;
        continue;
      }
      Fill();
    }
    const std::size_t take = std::min(end_ - begin_, out.size() - done);
    std::memcpy(out.data() + done, buffer_.get() + begin_, take);
    begin_ += take;
    done += take;
  }
}

std::size_t TcpStream::ReadSome(std::span<std::uint8_t> out) {
  // An empty span returns 0 without touching the socket, so it neither blocks nor throws.
  if (out.empty()) return 0;
  if (begin_ == end_) Fill();
  // Hands out what is buffered, up to out.size(), with at most one Receive per call, so it may
  // return fewer bytes than asked.
  const std::size_t take = std::min(end_ - begin_, out.size());
  std::memcpy(out.data(), buffer_.get() + begin_, take);
  begin_ += take;
  return take;
}

void TcpStream::WriteAll(std::span<const std::uint8_t> bytes) {
  // The send wait reuses the read timeout; there is no separate write timeout.
  socket_.SendAll(bytes.data(), bytes.size(), readTimeout_);
}

}  // namespace qrv
