// TUpgradeThread: the server-upgrade session (session code 7), which the remote-install
// window runs to push server files to a server (install or upgrade, uninstall) or to start
// or stop it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/base/error.h"
#include "core/session/server_route.h"
#include "core/session/upgrade_messages.h"
#include "core/wire/byte_stream.h"
#include "core/wire/main_thread.h"
#include "core/wire/tcp_stream.h"

namespace qrv {

// Threads as TSendThread: the owner starts it and may Stop it; the results are read after
// it has ended, in the termination handler the worker posts to the main thread.
class TUpgradeThread {
 public:
  using TerminateHandler = std::function<void(TUpgradeThread&)>;

  // Copies the file list (local paths). The route environment must outlive the thread.
  TUpgradeThread(ConnectionPtr AConnection, std::vector<std::string> AFileList, int AAction,
                 const RouteEnvironment& route);
  ~TUpgradeThread();  // stops and joins

  TUpgradeThread(const TUpgradeThread&) = delete;
  TUpgradeThread& operator=(const TUpgradeThread&) = delete;

  void Start(IMainThread& mainThread, TerminateHandler onTerminate);
  // The body: copies key and FConnectionID under the record's lock, opens the route and
  // converses. Never throws.
  void Run() noexcept;
  // From the session code on, with the key and ID given; tests call it on a memory stream.
  // Throws Error when the stream fails.
  void Converse(IByteStream& stream, const SessionKeyHandle& key, const std::string& connectionId);

  void Stop() noexcept { stream_.Stop(); }
  void Join();

  const std::vector<std::string> FFileList;
  const ConnectionPtr FQRVConnection;
  const int FAction;
  // --- Results, read after the thread has ended.
  bool FConnectionError = true;  // cleared when the exchange completes as the action needs
  bool FWrongProtocol = false;   // the server did not accept session code 7
  bool FUninstallError = false;
  std::size_t FFilesSent = 0;           // files the server acknowledged
  std::optional<ErrorKind> FErrorKind;  // what ended the session early, when an Error said
  std::string FErrorText;               // what ended the session early, for logs

 private:
  const RouteEnvironment& route_;
  TcpStream stream_;
  // Cleared by the destructor, so a termination handler still queued finds the thread gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::thread thread_;
};

}  // namespace qrv
