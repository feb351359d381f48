// One console per user and data folder: the first console listens on a local socket in a
// folder only its user can open; a later console of the same user on the same data folder
// hands its command line over that socket and ends. Consoles of other users have folders of
// their own, and consoles on other data folders (other address books) sockets of their own,
// so neither ever meets this one.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qrv::gui {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The socket's name inside the folder, before the data folder's mark.
  static constexpr const char* kSocketName = "quorvane-console";
  // A hand-over larger than this is no command line; the connection is dropped.
  static constexpr qint64 kMaxHandOverBytes = 1 << 20;

  enum class Claim {
    kFirst,       // this console runs; later ones hand over to it
    kHandedOver,  // another console of this user runs and has the command line: end
    kAlone,       // no private folder or socket: this console runs without the check
  };

  // The socket's name for consoles on this data folder: the same for every spelling of the
  // folder's path.
  static std::string SocketNameFor(const std::filesystem::path& dataFolder);

  // folder must be private to the user (see platform::PrivateRuntimeFolder).
  explicit SingleInstance(std::filesystem::path folder, std::string socketName = kSocketName,
                          QObject* parent = nullptr);
  ~SingleInstance() override;

  // Before any window opens. Hands the parameters to the running console, or takes the
  // socket's name for this one. The decision is made under a lock file beside the socket,
  // so two consoles started at once cannot both become the first.
  Claim ClaimOrHandOver(const std::string& programPath, const std::vector<std::string>& parameters,
                        std::chrono::milliseconds patience = std::chrono::seconds(5));

  // Main thread: runs with the parameters of every hand-over received (the program path
  // removed), in the order they arrive. Hand-overs that arrive before it is set wait.
  void SetReceiver(std::function<void(const std::vector<std::string>&)> receiver);

  QString SocketPath() const;
  // What went wrong when the claim ended kAlone.
  const QString& Problem() const { return problem_; }

 private:
  void OnNewConnection();
  void Deliver(const QByteArray& message);

  std::filesystem::path folder_;
  std::string socketName_;
  QLocalServer server_;
  std::function<void(const std::vector<std::string>&)> receiver_;
  std::vector<std::vector<std::string>> waiting_;
  QString problem_;
};

}  // namespace qrv::gui
