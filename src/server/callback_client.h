// The server peer's callback mode: it connects back to a console's callback listener, keeps
// the control connection open, polls it, and opens a data connection for every session the
// console asks for, which it then serves like a connection it accepted itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/wire/tcp_stream.h"
#include "server/peer_server.h"

namespace qrv::server {

class CallbackClient {
 public:
  // Polls the control connection this often, as the listener expects.
  static constexpr auto kPollInterval = std::chrono::milliseconds(200);
  // Waits this long before connecting again after the control connection ended.
  static constexpr auto kRetryInterval = std::chrono::seconds(2);

  CallbackClient(PeerServer& server, std::string host, std::uint16_t port, std::string internalId,
                 std::vector<std::string> announcement);
  ~CallbackClient();  // stops

  CallbackClient(const CallbackClient&) = delete;
  CallbackClient& operator=(const CallbackClient&) = delete;

  void Start();
  void Stop();

 private:
  void Run();
  void RunControl(TcpStream& control);
  void OpenDataConnection(const ByteBuffer& hopList);
  bool WaitOrStop(std::chrono::milliseconds interval);

  PeerServer& server_;
  const std::string host_;
  const std::uint16_t port_;
  const std::string internalId_;
  const std::vector<std::string> announcement_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  TcpStream* control_ = nullptr;  // under mutex_, so Stop can wake its reads
};

}  // namespace qrv::server
