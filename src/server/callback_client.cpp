// The server peer's callback mode.
#include "server/callback_client.h"

#include "core/base/error.h"
#include "core/discovery/callback_messages.h"
#include "core/session/route_prologue.h"
#include "core/wire/wire_units.h"

namespace qrv::server {

CallbackClient::CallbackClient(PeerServer& server, std::string host, std::uint16_t port,
                               std::string internalId, std::vector<std::string> announcement)
    : server_(server),
      host_(std::move(host)),
      port_(port),
      internalId_(std::move(internalId)),
      announcement_(std::move(announcement)) {}

CallbackClient::~CallbackClient() {
  Stop();
}

// Run loops on this new thread until Stop sets stopping_.
void CallbackClient::Start() {
  thread_ = std::thread([this] { Run(); });
}

// stopping_ is set and the live control stream stopped under the lock, so a blocked read in
// RunControl returns. WaitOrStop is then woken and the thread joined. The destructor calls this
// too, and a second call finds the thread already joined.
void CallbackClient::Stop() {
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
    if (control_) control_->Stop();
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Returns true when the whole interval passed, false as soon as stopping_ is set, even if it was
// set before the wait began.
bool CallbackClient::WaitOrStop(std::chrono::milliseconds interval) {
  std::unique_lock lock(mutex_);
  return !stopped_.wait_for(lock, interval, [&] { return stopping_; });
}

// Each round publishes a fresh stream in control_ so Stop can reach it. Errors are logged, and the
// loop reconnects after kRetryInterval until Stop.
void CallbackClient::Run() {
  do {
    TcpStream control;
    {
      std::scoped_lock lock(mutex_);
      if (stopping_) return;
      control_ = &control;
    }
    try {
      RunControl(control);
    } catch (const Error& error) {
      server_.Log("callback to " + host_ + ":" + std::to_string(port_) + ": " + error.what());
    }
    {
      std::scoped_lock lock(mutex_);
      control_ = nullptr;
    }
    control.Close();
  } while (WaitOrStop(kRetryInterval));
}

// The steps run in order: connection request, control handshake, announcement, then the listener's
// decision. A refusal ends this round and Run retries. Otherwise the client polls every 200 ms,
// and each answer carrying a hop list opens a data connection.
void CallbackClient::RunControl(TcpStream& control) {
  control.Connect(host_, port_);
  WriteServerConnectionRequest(control);
  WriteServerHandshake(control, kCallbackRoleControl);
  WriteAnnouncement(control, {internalId_, announcement_});
  const std::optional<std::string> acceptedAs = ReadControlDecision(control);
  if (!acceptedAs) {
    server_.Log("callback: another control connection holds " + internalId_);
    return;
  }
  server_.Log("callback: accepted as " + *acceptedAs);
  while (WaitOrStop(kPollInterval)) {
    SendInteger(control, kCallbackPoll);
    const std::optional<ByteBuffer> hopList = ReadPollAnswer(control);
    if (hopList) OpenDataConnection(*hopList);
  }
}

// The data connection goes to the same host and port with the data role. The internalId line then
// ties it to this server, and ownership passes to the server's session handling.
void CallbackClient::OpenDataConnection(const ByteBuffer& hopList) {
  std::vector<HopLine> hops = DecodeHopList(hopList.Bytes(), server_.CodePage());
  auto data = std::make_unique<TcpStream>();
  data->Connect(host_, port_);
  WriteServerConnectionRequest(*data);
  WriteServerHandshake(*data, kCallbackRoleData);
  SendLine(*data, internalId_);
  server_.AdoptCallbackSession(std::move(data), std::move(hops));
}

}  // namespace qrv::server
