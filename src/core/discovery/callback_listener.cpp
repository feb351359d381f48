// The callback listener: connections from servers, their decisions, and the relay of local
// sessions.
#include "core/discovery/callback_listener.h"

#include <algorithm>
#include <future>

#include "core/base/error.h"
#include "core/base/log.h"
#include "core/discovery/callback_messages.h"
#include "core/session/route_prologue.h"
#include "core/wire/stream_relay.h"
#include "core/wire/wire_units.h"

namespace qrv {

using namespace std::chrono_literals;

// TCallBackBuffer: one local session waiting for, or relayed to, a data connection. Its
// fields are guarded by its server's lock.
struct CallbackListener::Request {
  bool FProxy_Data_First = true;     // still to be announced to the server
  bool FProxy_Data_Destroy = false;  // the relay must end
  ByteBuffer Fms_Proxy;              // the hop list block from the local side
  TcpStream* FInputContext = nullptr;
  bool FNeedInputContext = true;
  bool FHandleDataThread = false;    // the data connection's handler holds the request
  bool FControlThreadActive = true;  // the local session's handler still uses it
  TcpStream* local = nullptr;
};

// TCallBackConnections: one accepted control connection.
struct CallbackListener::Server {
  std::mutex FCS;
  std::condition_variable changed;
  std::list<std::shared_ptr<Request>> FCallBackList;
  bool FConnected = true;
  std::string FInternalID;
  std::shared_ptr<TQRVConnection> entry;  // the address-book entry it was bound to
};

// A decision in progress, shared by the control connection's handler and its decision thread.
struct CallbackListener::Decision {
  std::mutex mutex;
  std::shared_ptr<CallbackRequest> queued;
  bool cancelled = false;
};

namespace {

std::string WithoutPort(const std::string& address) {
  // "a.b.c.d:port" or "[v6]:port" as TcpSocket::PeerAddress gives it; a bare address stays.
  if (!address.empty() && address.front() == '[') {
    const std::size_t close = address.find(']');
    return close == std::string::npos ? address : address.substr(1, close - 1);
  }
  const std::size_t colon = address.find(':');
  if (colon != std::string::npos && address.find(':', colon + 1) == std::string::npos) {
    return address.substr(0, colon);
  }
  return address;
}

}  // namespace

CallbackListener::CallbackListener(CallbackListenerOptions options, ICallbackBook& book,
                                   ICallbackNotices& notices)
    : options_(std::move(options)), book_(book), notices_(notices) {}

CallbackListener::~CallbackListener() {
  StopCallback();
}

std::uint16_t CallbackListener::Port() const {
  return listener_ ? listener_->Port() : 0;
}

void CallbackListener::SetOptions(CallbackListenerOptions options) {
  std::scoped_lock lock(filterMutex_);
  options_ = std::move(options);
}

void CallbackListener::SetFilter(CallbackFilter filter) {
  std::scoped_lock lock(filterMutex_);
  options_.filter = std::move(filter);
}

void CallbackListener::StartCallback() {
  StopCallback();
  closing_ = false;
  connections_.Reopen();
  requests_.Reopen();
  listener_ = std::make_unique<platform::TcpListener>();
  listener_->Listen(options_.bindAddress, options_.port);
  listening_ = true;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void CallbackListener::StopCallback() {
  closing_ = true;
  listening_ = false;
  if (listener_) listener_->Abort();
  if (acceptThread_.joinable()) acceptThread_.join();
  requests_.Close();
  {
    std::scoped_lock lock(serversMutex_);
    for (const auto& server : servers_) {
      std::scoped_lock serverLock(server->FCS);
      server->FConnected = false;
      server->changed.notify_all();
    }
  }
  connections_.StopAll();
  if (listener_) listener_->Close();
}

void CallbackListener::AcceptLoop() {
  ServeAccepted(
      *listener_, connections_, closing_,
      [this](TcpStream& stream) { ServeConnection(stream, stream.PeerAddress()); },
      [](const std::string& line) { Log(LogLevel::kWarning, "callback listener: " + line); });
}

void CallbackListener::ServeConnection(TcpStream& stream, const std::string& peerAddress) {
  const std::string peer = PlainPeerAddress(WithoutPort(peerAddress));
  stream.SetReadTimeout(options_.readTimeout);
  try {
    // Anything but a known request is skipped; the read time-out ends an idle connection.
    for (;;) {
      if (ReceiveInteger(stream) != kCallbackRequestMarker) continue;
      const std::int32_t kind = ReceiveInteger(stream);
      if (kind == kCallbackKindServer) {
        ServeServerConnection(stream, peer);
        return;
      }
      if (kind == kCallbackKindLocalSession) {
        // Only the console's own sessions may be relayed: a peer on the network must not
        // reach the callback-connected servers through this console.
        if (!IsLoopbackPeer(peer)) {
          Log(LogLevel::kWarning,
              "callback listener: refused a local session request from " + peer);
          return;
        }
        ServeLocalSession(stream);
        return;
      }
    }
  } catch (const Error& error) {
    if (!closing_) Log(LogLevel::kInfo, "callback listener: " + peer + ": " + error.what());
  } catch (const std::exception& error) {
    // Anything else ends this connection only, never the console.
    Log(LogLevel::kWarning, "callback listener: " + peer + ": " + error.what());
  }
}

void CallbackListener::ServeServerConnection(TcpStream& stream, const std::string& peerAddress) {
  bool allowed = false;
  {
    std::scoped_lock lock(filterMutex_);
    allowed = options_.filter.IsCallbackAllowed(peerAddress);
  }
  if (!allowed) {
    Log(LogLevel::kInfo, "callback listener: " + peerAddress + " is not allowed by the filter");
    return;
  }
  SendInteger(stream, kCallbackProtocolVersion);
  if (ReceiveInteger(stream) < kCallbackProtocolVersion) return;
  const std::int32_t role = ReceiveInteger(stream);
  if (role == kCallbackRoleControl) ServeControl(stream, peerAddress);
  if (role == kCallbackRoleData) ServeData(stream);
}

void CallbackListener::ServeControl(TcpStream& stream, const std::string& peerAddress) {
  const CallbackAnnouncementMessage message = ReadAnnouncement(stream);
  const CallbackAnnouncement announcement{peerAddress, message.internalId, message.lines};

  if (waitingDecisions_.fetch_add(1) >= kMaxWaitingDecisions) {
    --waitingDecisions_;
    Log(LogLevel::kWarning, "callback listener: refused " + peerAddress + ": " +
                                std::to_string(kMaxWaitingDecisions) +
                                " callbacks are already waiting for a decision");
    return;
  }
  struct DecisionSlot {
    std::atomic<int>& waiting;
    ~DecisionSlot() { --waiting; }
  } slot{waitingDecisions_};
  Decision decision;
  auto decided = std::async(std::launch::async, [&] { return Decide(announcement, decision); });
  std::shared_ptr<TQRVConnection> entry;
  try {
    // The server waits for the decision; a zero every second keeps its reads alive.
    while (decided.wait_for(1s) != std::future_status::ready)
      SendInteger(stream, kCallbackKeepAlive);
    entry = decided.get();
  } catch (const Error&) {
    // The server went away while the operator decided: withdraw the question.
    std::shared_ptr<CallbackRequest> queued;
    {
      std::scoped_lock lock(decision.mutex);
      decision.cancelled = true;
      queued = decision.queued;
    }
    if (queued) requests_.Remove(queued);
    decided.wait();
    throw;
  }
  if (!entry) return;  // rejected: no answer

  const std::string internalId = entry->FInternalID;
  auto server = std::make_shared<Server>();
  server->FInternalID = internalId;
  server->entry = entry;
  {
    std::scoped_lock lock(serversMutex_);
    const bool duplicate = std::any_of(servers_.begin(), servers_.end(),
                                       [&](const auto& s) { return s->FInternalID == internalId; });
    if (duplicate || closing_) {
      SendInteger(stream, kCallbackAnswerMarker);
      SendInteger(stream, kCallbackAlreadyConnected);
      return;
    }
    servers_.push_back(server);
    entry->FUseCallbackConnect = true;
  }
  serversChanged_.notify_all();
  try {
    SendInteger(stream, kCallbackAnswerMarker);
    SendInteger(stream, kCallbackAccepted);
    SendLine(stream, internalId);
    book_.CallbackEntriesChanged();
    PollLoop(stream, *server);
  } catch (const Error& error) {
    if (!closing_) Log(LogLevel::kInfo, "callback listener: " + internalId + ": " + error.what());
  }
  EndServer(server);
}

void CallbackListener::PollLoop(TcpStream& stream, Server& server) {
  for (;;) {
    if (ReceiveInteger(stream) != kCallbackPoll) return;
    std::optional<ByteBuffer> hopList;
    {
      // Holding the poll briefly lets a session that arrives meanwhile go out at once
      // instead of at the next poll; the server's read time-out is far longer.
      std::unique_lock lock(server.FCS);
      const auto first = [&] {
        return std::find_if(server.FCallBackList.begin(), server.FCallBackList.end(),
                            [](const auto& r) { return r->FProxy_Data_First; });
      };
      server.changed.wait_for(
          lock, 1s, [&] { return !server.FConnected || first() != server.FCallBackList.end(); });
      if (!server.FConnected) return;
      const auto found = first();
      if (found != server.FCallBackList.end()) {
        hopList = std::move((*found)->Fms_Proxy);
        (*found)->Fms_Proxy = ByteBuffer();
        (*found)->FProxy_Data_First = false;
      }
    }
    if (hopList) {
      WriteSessionAnnouncement(stream, *hopList);
    } else {
      SendInteger(stream, kCallbackNothingToDo);
    }
  }
}

void CallbackListener::EndServer(const std::shared_ptr<Server>& server) {
  {
    std::unique_lock lock(server->FCS);
    server->FConnected = false;
    // Every waiting or relaying session of this server ends with it.
    for (const auto& request : server->FCallBackList) {
      if (request->local) request->local->Stop();
      if (request->FInputContext) request->FInputContext->Stop();
    }
    server->changed.notify_all();
    server->changed.wait(lock, [&] { return server->FCallBackList.empty(); });
  }
  {
    // Cleared before the identifier is free again, so a new control connection for the
    // entry cannot have its mark taken away by this one.
    std::scoped_lock lock(serversMutex_);
    if (server->entry) server->entry->FUseCallbackConnect = false;
    std::erase(servers_, server);
  }
  serversChanged_.notify_all();
  if (!closing_) book_.CallbackEntriesChanged();
}

void CallbackListener::ServeData(TcpStream& stream) {
  const std::string internalId = ReceiveLine(stream);
  const std::shared_ptr<Server> server = FindServer(internalId);
  if (!server) return;
  std::unique_lock lock(server->FCS);
  const auto found = std::find_if(server->FCallBackList.begin(), server->FCallBackList.end(),
                                  [](const auto& r) { return r->FNeedInputContext; });
  if (found == server->FCallBackList.end()) return;
  const std::shared_ptr<Request> request = *found;
  request->FInputContext = &stream;
  request->FHandleDataThread = true;
  request->FNeedInputContext = false;
  server->changed.notify_all();
  // The local session's handler moves the bytes; this connection stays open until it ends.
  server->changed.wait(lock, [&] { return request->FProxy_Data_Destroy || !server->FConnected; });
  request->FHandleDataThread = false;
  request->FProxy_Data_Destroy = true;
  server->changed.notify_all();
  server->changed.wait(lock, [&] { return !request->FControlThreadActive; });
}

void CallbackListener::ServeLocalSession(TcpStream& stream) {
  const std::string internalId = ReceiveLine(stream);
  const std::shared_ptr<Server> server = FindServer(internalId);
  if (!server) return;  // nothing answered: the session's own read time-out ends it
  auto request = std::make_shared<Request>();
  request->local = &stream;
  ReceiveBlock(stream, request->Fms_Proxy, kMaxHopListBytes);

  TcpStream* data = nullptr;
  {
    std::unique_lock lock(server->FCS);
    if (!server->FConnected) return;
    server->FCallBackList.push_back(request);
    server->changed.notify_all();
    server->changed.wait_for(lock, options_.dataConnectionTimeout, [&] {
      return request->FInputContext != nullptr || request->FProxy_Data_Destroy ||
             !server->FConnected;
    });
    if (server->FConnected && !request->FProxy_Data_Destroy) data = request->FInputContext;
    // From here no data connection can attach any more.
    request->FNeedInputContext = false;
    request->FProxy_Data_First = false;
  }
  // Bytes move both ways as soon as they arrive, until either side closes: the same bytes
  // a relay polling each side in turn would move.
  if (data) RelayStreams(stream, *data);

  std::unique_lock lock(server->FCS);
  request->Fms_Proxy = ByteBuffer();
  request->FProxy_Data_Destroy = true;
  server->changed.notify_all();
  server->changed.wait(lock, [&] { return !request->FHandleDataThread; });
  request->FControlThreadActive = false;
  request->local = nullptr;
  server->FCallBackList.remove(request);
  server->changed.notify_all();
}

std::shared_ptr<TQRVConnection> CallbackListener::Decide(const CallbackAnnouncement& announcement,
                                                         Decision& decision) {
  std::shared_ptr<TQRVConnection> entry = book_.FindEntry(announcement.internalId);
  bool allowCallback = false;
  std::string caption;
  if (entry) {
    const std::shared_ptr<const ConnectionSettings> settings = entry->Settings();
    allowCallback = settings->FAllowCallback;
    caption = settings->Caption;
  }
  // Anyone passing the filter can claim any identifier: only an address the operator
  // accepted for this entry before, or one its host resolves to, is accepted unasked.
  if (allowCallback && IsKnownCallbackAddress(*entry, announcement.peerAddress)) {
    notices_.AcceptedAutomatically(caption, announcement.peerAddress);
  } else {
    auto request = std::make_shared<CallbackRequest>(announcement, entry != nullptr);
    {
      std::scoped_lock lock(decision.mutex);
      if (decision.cancelled) return nullptr;
      decision.queued = request;
    }
    if (!requests_.Add(request)) return nullptr;
    const CallbackDecisionResult result = requests_.WaitForAnswer(request);
    if (result.answer != CallbackAnswer::kAccepted || closing_) return nullptr;
    if (!entry || result.createNewConnection) {
      entry = book_.CreateCallbackConnection(announcement);
      if (!entry) return nullptr;
    }
  }
  // An edit, so a save walking the addresses meanwhile sees them before or after, never
  // half-changed.
  entry->Edit([&](ConnectionSettings& settings) {
    auto& known = settings.FCallbackAddresses;
    if (std::find(known.begin(), known.end(), announcement.peerAddress) == known.end()) {
      known.push_back(announcement.peerAddress);
    }
  });
  entry->FUseCallbackConnect = true;
  book_.CallbackEntriesChanged();
  return entry;
}

bool CallbackListener::IsKnownCallbackAddress(TQRVConnection& entry,
                                              const std::string& peerAddress) const {
  std::string host;
  {
    const std::shared_ptr<const ConnectionSettings> settings = entry.Settings();
    const auto& known = settings->FCallbackAddresses;
    if (std::find(known.begin(), known.end(), peerAddress) != known.end()) return true;
    host = settings->PeerHost;
  }
  if (host.empty()) return false;
  if (PlainPeerAddress(host) == peerAddress) return true;
  if (ParseIpv4(host) || host.find(':') != std::string::npos) return false;  // numeric: no match
  for (const std::string& address : options_.resolver->Resolve(host)) {
    if (PlainPeerAddress(address) == peerAddress) return true;
  }
  return false;
}

std::shared_ptr<CallbackListener::Server> CallbackListener::FindServer(
    const std::string& internalId) const {
  std::scoped_lock lock(serversMutex_);
  for (const auto& server : servers_) {
    if (server->FInternalID == internalId) return server;
  }
  return nullptr;
}

std::vector<std::string> CallbackListener::ConnectedServers() const {
  std::scoped_lock lock(serversMutex_);
  std::vector<std::string> ids;
  for (const auto& server : servers_)
    ids.push_back(server->FInternalID);
  return ids;
}

bool CallbackListener::WaitForServer(const std::string& internalId, Timeout timeout,
                                     bool connected) const {
  std::unique_lock lock(serversMutex_);
  return serversChanged_.wait_for(lock, timeout, [&] {
    return connected == std::any_of(servers_.begin(), servers_.end(),
                                    [&](const auto& s) { return s->FInternalID == internalId; });
  });
}

}  // namespace qrv
