// The single-instance socket and the hand-over of command lines.
#include "gui/app/single_instance.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QLockFile>
#include <cstdint>
#include <system_error>

#include "core/startup/command_line.h"

namespace qrv::gui {
namespace {

// A hand-over is its length (4 bytes, most significant first) and the message: a message
// cut short by a console that died while sending is recognised and dropped.
constexpr qsizetype kLengthBytes = 4;

QString PathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

QByteArray LengthPrefix(std::size_t length) {
  QByteArray prefix(kLengthBytes, '\0');
  for (qsizetype i = 0; i < kLengthBytes; ++i)
    prefix[i] = static_cast<char>((length >> (8 * (kLengthBytes - 1 - i))) & 0xFF);
  return prefix;
}

std::uint32_t ReadLength(const QByteArray& bytes) {
  std::uint32_t length = 0;
  for (qsizetype i = 0; i < kLengthBytes; ++i)
    length = (length << 8) | static_cast<std::uint8_t>(bytes[i]);
  return length;
}

}  // namespace

std::string SingleInstance::SocketNameFor(const std::filesystem::path& dataFolder) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(dataFolder, error);
  if (error) canonical = std::filesystem::absolute(dataFolder).lexically_normal();
  if (!canonical.has_filename()) canonical = canonical.parent_path();  // "folder/" is "folder"
  // A short mark of the path keeps the socket's full path within the system's limit.
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()),
                                                     QCryptographicHash::Sha256);
  return std::string(kSocketName) + "-" + digest.left(8).toHex().toStdString();
}

SingleInstance::SingleInstance(std::filesystem::path folder, std::string socketName,
                               QObject* parent)
    : QObject(parent), folder_(std::move(folder)), socketName_(std::move(socketName)) {
  // The folder is private already; the socket's own rights say the same.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() {
  server_.close();
}

QString SingleInstance::SocketPath() const {
  return PathText(folder_ / socketName_);
}

SingleInstance::Claim SingleInstance::ClaimOrHandOver(const std::string& programPath,
                                                      const std::vector<std::string>& parameters,
                                                      std::chrono::milliseconds patience) {
  const int patienceMs = static_cast<int>(patience.count());
  QLockFile lock(PathText(folder_ / (socketName_ + ".lock")));
  if (!lock.tryLock(patienceMs)) {
    problem_ = QStringLiteral("cannot lock ") + lock.fileName();
    return Claim::kAlone;
  }

  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (socket.waitForConnected(patienceMs)) {
    const std::string message = EncodeHandOver(programPath, parameters);
    socket.write(LengthPrefix(message.size()));
    socket.write(message.data(), static_cast<qint64>(message.size()));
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
    QByteArray bytes;
    bool done = false;  // delivered or dropped
  };
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    auto incoming = std::make_shared<Incoming>();
    const auto read = [this, socket, incoming] {
      if (incoming->done) return;
      incoming->bytes.append(socket->readAll());
      if (incoming->bytes.size() < kLengthBytes) return;
      const std::uint32_t length = ReadLength(incoming->bytes);
      if (length > kMaxHandOverBytes || incoming->bytes.size() > kLengthBytes + length) {
        incoming->done = true;  // no command line
        socket->abort();
        return;
      }
      if (incoming->bytes.size() < kLengthBytes + length) return;
      incoming->done = true;
      // Run from the event loop, not from inside the socket's signal: a command line may
      // open windows and dialogs.
      QMetaObject::invokeMethod(
          this, [this, message = incoming->bytes.mid(kLengthBytes)] { Deliver(message); },
          Qt::QueuedConnection);
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    // A message still incomplete when the connection ends is dropped.
    connect(socket, &QLocalSocket::disconnected, this, [socket, read] {
      read();
      socket->deleteLater();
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
