// The console's callback listener: servers that the console cannot reach connect back to it
// and keep a control connection open; local sessions routed by callback (route code 4)
// connect to it on the local host, and it relays each of them to a data connection that it
// asks the server for over the control connection.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/base/timeout.h"
#include "core/discovery/callback_filter.h"
#include "core/discovery/callback_requests.h"
#include "core/platform/tcp_socket.h"
#include "core/wire/byte_buffer.h"
#include "core/wire/served_connections.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

// The address-book side of the listener. The listener calls it on its decision threads;
// an implementation that touches windows or the book marshals to the main thread itself and
// must not wait on a main thread that may be stopping the listener.
class ICallbackBook {
 public:
  virtual ~ICallbackBook() = default;
  virtual std::shared_ptr<TQRVConnection> FindEntry(const std::string& internalId) = 0;
  // CreateCallbackConnection: a new entry for the announcing server, shown to the operator;
  // null when the operator discards it. An entry returned is already in the address book.
  virtual std::shared_ptr<TQRVConnection> CreateCallbackConnection(
      const CallbackAnnouncement& announcement) = 0;
  // An entry's UseCallbackConnect or remembered callback addresses changed: save the book
  // and repaint the list.
  virtual void CallbackEntriesChanged() = 0;
};

// What the operator sees besides the request windows. Called on a decision thread.
class ICallbackNotices {
 public:
  virtual ~ICallbackNotices() = default;
  // The automatic-accept balloon.
  virtual void AcceptedAutomatically(const std::string& caption,
                                     const std::string& peerAddress) = 0;
};

struct CallbackListenerOptions {
  std::string bindAddress = "0.0.0.0";
  std::uint16_t port = 5651;  // optCallbackPort
  CallbackFilter filter;
  // Reads of every connection; the keep-alives and polls come far more often.
  Timeout readTimeout = std::chrono::seconds(15);
  // How long a local session waits for the server's data connection before giving up.
  Timeout dataConnectionTimeout = std::chrono::seconds(30);
  // Resolves an entry's PeerHost when a callback is checked against it.
  const platform::IHostResolver* resolver = &platform::SystemResolver();
};

class CallbackListener {
 public:
  // Each announcement waiting for a decision holds a thread and perhaps a request window for
  // the operator; announcements beyond this many are refused (closed) and logged.
  static constexpr int kMaxWaitingDecisions = 32;

  CallbackListener(CallbackListenerOptions options, ICallbackBook& book, ICallbackNotices& notices);
  ~CallbackListener();  // stops

  CallbackListener(const CallbackListener&) = delete;
  CallbackListener& operator=(const CallbackListener&) = delete;

  // StartCallback: stops any listening and listens on the options' port. Throws
  // Error(kConnectionFailed) when the port cannot be bound (the caller shows
  // "dm_callback_port_already_use").
  void StartCallback();
  // StopCallback: ends the listener, every connection and every waiting decision.
  void StopCallback();
  std::uint16_t Port() const;
  bool Listening() const { return listening_; }

  // New settings for the next StartCallback (the port and filter from the options).
  void SetOptions(CallbackListenerOptions options);
  // The filter may change while listening (the options dialog); new connections use it.
  void SetFilter(CallbackFilter filter);

  CallbackRequestQueue& Requests() { return requests_; }

  // The identifiers of the servers whose control connection is up.
  std::vector<std::string> ConnectedServers() const;
  // Waits until a control connection for the identifier is up (or, with connected false,
  // gone); false when the timeout passed first.
  bool WaitForServer(const std::string& internalId, Timeout timeout, bool connected = true) const;

  // Serves one accepted connection on the calling thread, as the accept loop does, with the
  // peer address given (so a test can present a connection from another host).
  void ServeConnection(TcpStream& stream, const std::string& peerAddress);

 private:
  struct Request;
  struct Server;
  void AcceptLoop();
  void ServeServerConnection(TcpStream& stream, const std::string& peerAddress);
  void ServeControl(TcpStream& stream, const std::string& peerAddress);
  void PollLoop(TcpStream& stream, Server& server);
  void ServeData(TcpStream& stream);
  void ServeLocalSession(TcpStream& stream);
  // The decision about one announcement: the identifier it was accepted as, or empty.
  struct Decision;
  std::shared_ptr<TQRVConnection> Decide(const CallbackAnnouncement& announcement,
                                         Decision& decision);
  bool IsKnownCallbackAddress(TQRVConnection& entry, const std::string& peerAddress) const;
  std::shared_ptr<Server> FindServer(const std::string& internalId) const;
  void EndServer(const std::shared_ptr<Server>& server);

  CallbackListenerOptions options_;
  ICallbackBook& book_;
  ICallbackNotices& notices_;
  CallbackRequestQueue requests_;

  mutable std::mutex filterMutex_;
  std::unique_ptr<platform::TcpListener> listener_;
  std::thread acceptThread_;
  std::atomic<bool> listening_{false};
  std::atomic<int> waitingDecisions_{0};
  std::atomic<bool> closing_{false};  // FModuleClosed, and set while stopping
  ServedConnections connections_;

  // FCallBackServers: the accepted control connections.
  mutable std::mutex serversMutex_;
  mutable std::condition_variable serversChanged_;
  std::vector<std::shared_ptr<Server>> servers_;
};

}  // namespace qrv
