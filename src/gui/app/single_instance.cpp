// The single-instance socket and the hand-over of command lines.
#include "app/single_instance.h"

#include <QLocalSocket>
#include <QLockFile>

#include "startup/command_line.h"

namespace qrv::gui {
namespace {

QString PathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
  // The folder is private already; the socket's own rights say the same.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() {
  server_.close();
}

QString SingleInstance::SocketPath() const {
  return PathText(folder_ / kSocketName);
}

SingleInstance::Claim SingleInstance::ClaimOrHandOver(const std::string& programPath,
                                                      const std::vector<std::string>& parameters,
                                                      std::chrono::milliseconds patience) {
  const int patienceMs = static_cast<int>(patience.count());
  QLockFile lock(PathText(folder_ / (std::string(kSocketName) + ".lock")));
  if (!lock.tryLock(patienceMs)) {
    problem_ = QStringLiteral("cannot lock ") + lock.fileName();
    return Claim::kAlone;
  }

  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (socket.waitForConnected(patienceMs)) {
    const std::string message = EncodeHandOver(programPath, parameters);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    // The end of the connection ends the message.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(patienceMs);
    return Claim::kHandedOver;
  }

  // Nobody listens: a socket left by a console that ended without closing it goes.
  QLocalServer::removeServer(SocketPath());
  if (!server_.listen(SocketPath())) {
    problem_ = server_.errorString();
    return Claim::kAlone;
  }
  return Claim::kFirst;
}

void SingleInstance::SetReceiver(std::function<void(const std::vector<std::string>&)> receiver) {
  receiver_ = std::move(receiver);
  std::vector<std::vector<std::string>> waiting;
  waiting.swap(waiting_);
  for (const auto& parameters : waiting)
    if (receiver_) receiver_(parameters);
}

void SingleInstance::OnNewConnection() {
  struct Incoming {
    QByteArray message;
    bool dropped = false;
  };
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    auto incoming = std::make_shared<Incoming>();
    const auto read = [socket, incoming] {
      if (incoming->dropped) return;
      incoming->message.append(socket->readAll());
      if (incoming->message.size() > kMaxHandOverBytes) {
        incoming->dropped = true;
        incoming->message.clear();
        socket->abort();
      }
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, incoming, read] {
      read();
      socket->deleteLater();
      // A hand-over always holds at least the program path: an empty one is no hand-over.
      if (!incoming->dropped && !incoming->message.isEmpty()) Deliver(incoming->message);
    });
  }
}

void SingleInstance::Deliver(const QByteArray& message) {
  std::vector<std::string> parameters = DecodeHandOver(
      std::string_view(message.constData(), static_cast<std::size_t>(message.size())));
  if (receiver_) {
    receiver_(parameters);
  } else {
    waiting_.push_back(std::move(parameters));
  }
}

}  // namespace qrv::gui
