// The send thread of the command channel.
#include "core/session/send_thread.h"

#include "core/base/error.h"
#include "core/base/log.h"
#include "core/session/command_messages.h"
#include "core/session/session_codes.h"
#include "core/wire/wire_units.h"

namespace qrv {

TSendThread::TSendThread(ConnectionPtr AConnection, std::vector<std::uint8_t> AData, int APort,
                         const RouteEnvironment& route)
    // The record is passed on by copy: the order in which arguments are evaluated is not
    // fixed, and the snapshot must see it.
    : TSendThread(AConnection->TakeSessionSnapshot(), AConnection, std::move(AData), APort, route) {
}

// FSessionKey, FHost, FConnectionID and PeerIP all come from one snapshot, so they describe the
// record at a single moment.
TSendThread::TSendThread(SessionSnapshot snapshot, ConnectionPtr AConnection,
                         std::vector<std::uint8_t> AData, int APort, const RouteEnvironment& route)
    : FPort(APort),
      FSessionKey(snapshot.key),
      FHost(snapshot.settings->PeerHost),
      FConnectionID(snapshot.connectionId),
      FSendingData(std::move(AData)),
      FConnection(std::move(AConnection)),
      PeerIP(snapshot.peerIp),
      snapshot_(std::move(snapshot)),
      route_(route) {}

TSendThread::~TSendThread() {
  *alive_ = false;
  Stop();
  Join();
  stream_.Close();
}

void TSendThread::Start(IMainThread& mainThread, TerminateHandler onTerminate) {
  // The worker runs the session, marks itself finished, then posts the handler as its last act.
  thread_ = std::thread([this, &mainThread, onTerminate = std::move(onTerminate)] {
    Run();
    finished_.store(true, std::memory_order_release);
    if (onTerminate) {
      // The posted function holds its own reference to the alive flag, which outlives this object,
      // and checks it before calling the handler.
      mainThread.Post([this, alive = alive_, onTerminate] {
        if (*alive) onTerminate(*this);
      });
    }
  });
}

void TSendThread::Stop() noexcept {
  {
    // stopped_ is set under pauseMutex_, so a Pause about to wait cannot miss the notify that
    // follows.
    std::scoped_lock lock(pauseMutex_);
    stopped_.store(true, std::memory_order_release);
  }
  pauseWake_.notify_all();
  stream_.Stop();
}

void TSendThread::Join() {
  // A thread cannot join itself, so Join does nothing when called from the worker.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TSendThread::Pause() {
  std::unique_lock lock(pauseMutex_);
  // Returns after kZeroPause or earlier on Stop; a stop becomes a kCancelled error that ends the
  // exchange.
  pauseWake_.wait_for(lock, kZeroPause, [this] { return stopped_.load(); });
  if (stopped_.load()) throw Error(ErrorKind::kCancelled, "the request was stopped");
}

void TSendThread::Run() noexcept {
  // bError stays set unless Converse reaches its end, so any exception leaves it set.
  bError = true;
  try {
    if (FSendingData.empty()) throw Error(ErrorKind::kProtocolError, "the request is empty");
    if (!OpenServerSession(snapshot_, stream_, route_)) {
      throw Error(ErrorKind::kConnectionFailed, std::string(kMakeConnectionError));
    }
    // PeerIP is replaced with the address the stream actually reached.
    PeerIP = stream_.PeerAddress();
    Converse(stream_);
  } catch (const Error& error) {
    bError = true;
    FErrorKind = error.Kind();
    FErrorText = error.what();
    Log(LogLevel::kInfo, "command channel: " + FErrorText);
  } catch (const std::exception& error) {
    // Exceptions other than Error leave FErrorKind empty.
    bError = true;
    FErrorText = error.what();
    Log(LogLevel::kInfo, "command channel: " + FErrorText);
  }
  stream_.Stop();  // disconnect; the owner closes the descriptor after the join
}

void TSendThread::Converse(IByteStream& stream) {
  bError = true;
  bDataExists = false;
  // The order is session code, FConnectionID line, request, then reply; Pause runs for each
  // waiting zero of the server.
  SendInteger(stream, static_cast<std::int32_t>(SessionCode::kCommandChannel));
  SendLine(stream, FConnectionID);
  SendCommandRequest(stream, FSessionKey, FSendingData);
  std::optional<ByteBuffer> reply = ReceiveCommandReply(stream, FSessionKey, [this] { Pause(); });
  // A missing reply leaves bDataExists false, yet the exchange still completes and bError is
  // cleared.
  if (reply) {
    ReceivedData = std::move(*reply);
    bDataExists = true;
  }
  bError = false;
}

}  // namespace qrv
