// The server-upgrade session.
#include "core/session/upgrade_thread.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/base/error.h"
#include "core/base/log.h"
#include "core/session/session_codes.h"
#include "core/session/upgrade_messages.h"
#include "core/wire/wire_units.h"

namespace qrv {
namespace {

// The file's bytes; nullopt when it cannot be read (no longer there) or is too large.
std::optional<ByteBuffer> ReadWholeFile(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxUpgradeFile) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return ByteBuffer(bytes);
}

}  // namespace

TUpgradeThread::TUpgradeThread(ConnectionPtr AConnection, std::vector<std::string> AFileList,
                               int AAction, const RouteEnvironment& route)
    : FFileList(std::move(AFileList)),
      FQRVConnection(std::move(AConnection)),
      FAction(AAction),
      route_(route) {}

TUpgradeThread::~TUpgradeThread() {
  *alive_ = false;
  Stop();
  Join();
  stream_.Close();
}

void TUpgradeThread::Start(IMainThread& mainThread, TerminateHandler onTerminate) {
  thread_ = std::thread([this, &mainThread, onTerminate = std::move(onTerminate)] {
    Run();
    if (onTerminate) {
      mainThread.Post([this, alive = alive_, onTerminate] {
        if (*alive) onTerminate(*this);
      });
    }
  });
}

void TUpgradeThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TUpgradeThread::Run() noexcept {
  FConnectionError = true;
  try {
    const SessionSnapshot snapshot = FQRVConnection->TakeSessionSnapshot();
    if (!OpenServerSession(snapshot, stream_, route_)) {
      throw Error(ErrorKind::kConnectionFailed, std::string(kMakeConnectionError));
    }
    Converse(stream_, snapshot.key, snapshot.connectionId);
  } catch (const Error& error) {
    FErrorKind = error.Kind();
    FErrorText = error.what();
    Log(LogLevel::kInfo, "server upgrade: " + FErrorText);
  } catch (const std::exception& error) {
    FErrorText = error.what();
    Log(LogLevel::kInfo, "server upgrade: " + FErrorText);
  }
  stream_.Stop();
}

void TUpgradeThread::Converse(IByteStream& stream, const SessionKeyHandle& key,
                              const std::string& connectionId) {
  SendInteger(stream, static_cast<std::int32_t>(SessionCode::kServerUpgrade));
  if (!ReceiveUpgradeAcceptance(stream)) {
    FWrongProtocol = true;
    return;
  }
  SendLine(stream, connectionId);
  SendUpgradeAction(stream, FAction);
  const auto action = static_cast<UpgradeAction>(FAction);
  if (action == UpgradeAction::kInstall || action == UpgradeAction::kUninstall) {
    for (const std::string& path : FFileList) {
      std::optional<ByteBuffer> content = ReadWholeFile(path);
      if (!content) {
        FErrorText = "cannot read " + path;
        return;  // no end mark: the server sees the session end
      }
      // RC4 turns an empty file into a block of no bytes, which is no cipher text the server
      // can decrypt: the session would go on out of step. Such a file ends the upgrade with
      // its reason, as a file that cannot be read does.
      if (content->Size() == 0 && key->Cipher() == SessionCipher::kRc4_40) {
        FErrorText = path + " is empty; an empty file cannot be sent under RC4-40 encryption";
        return;
      }
      const std::string fileName = std::filesystem::path(path).filename().string();
      if (!SendUpgradeFile(stream, key, fileName, *content, route_.codePage)) {
        FErrorText = "the session key cannot encrypt";
        return;
      }
      ReceiveUpgradeFileStored(stream);  // the acknowledgement; its value is not examined
      ++FFilesSent;
    }
    SendUpgradeFilesEnd(stream);
    FConnectionError = false;
  } else if (action == UpgradeAction::kStop) {
    if (ReceiveUpgradeStopped(stream)) FConnectionError = false;
  }
  // Starting the server exchanges nothing more; the error flag stays as it is.
}

}  // namespace qrv
