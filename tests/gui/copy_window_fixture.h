// Copy windows against a server peer in process that serves a temporary folder, reached
// through a relay that can hold a transfer in the middle of a file: the console side (texts,
// options, feature windows) and the server side, for the copy window's tests and pictures.
#pragma once

#include <QPointer>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "core/lang/language.h"
#include "core/platform/ansi_code_page.h"
#include "core/session/session_codes.h"
#include "gated_relay.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/filetransfer/copy_window_form.h"
#include "gui/lang/gui_language.h"
#include "server/backend/server_backend.h"
#include "server/filetransfer/ftp_handler.h"
#include "server/peer_server.h"
#include "support/pattern_bytes.h"
#include "support/temp_folder.h"

namespace qrv::test {

// The text form of a remote or local entry.
inline std::string Entry(const std::string& path, std::int64_t size, std::int32_t type) {
  return path + ";" + std::to_string(size) + ";" + std::to_string(type) + ";;0;0";
}

class CopyWindowPeer {
 public:
  static constexpr const char* kConnectionId = "{C0B1E5A0-0000-4000-8000-00000000C0DE}";
  static constexpr const char* kCaption = "Lab PC";
  // A safety net only: the waits end as soon as their condition holds.
  static constexpr int kPatienceMs = 30000;
  // Large enough that the relay stops it in the middle: the server sends 1 MiB chunks.
  static constexpr std::size_t kBigFileSize = 8 * 1024 * 1024;

  CopyWindowPeer() {
    language_started = static_cast<bool>(language_.Start("English", 0));
    guiLanguage = std::make_unique<gui::GuiLanguage>(
        language_, [](const QString&, const QString& text) { qWarning("%s", qPrintable(text)); });
    options = std::make_unique<OptionsStore>(temp.Path() / "data");
    context = std::make_unique<gui::FeatureContext>(gui::FeatureContext{
        mainThread_, RouteEnvironment{lookup_, codePage_}, *guiLanguage, windows, options.get()});
    std::filesystem::create_directories(Root());
    std::filesystem::create_directories(LocalFolder());
    server::ServerOptions serverOptions;
    serverOptions.listenAddress = "127.0.0.1";
    serverOptions.listenPort = 0;
    serverOptions.fileRoot = Root().string();
    server_ =
        std::make_unique<server::PeerServer>(serverOptions, server::MakeBackend(serverOptions));
    server_->Register(static_cast<std::int32_t>(SessionCode::kFileTransfer),
                      std::make_unique<server::FileTransferHandler>());
    server_->Logons().Bind(kConnectionId, key_);
    server_->Start();
    relay = std::make_unique<GatedRelay>(server_->Port());
  }

  ~CopyWindowPeer() {
    relay->Open();
    relay.reset();
    server_.reset();
    mainThread_.ShutDown();
  }

  ConnectionPtr NewConnection() {
    auto connection = TQRVConnection::Create(nullptr);
    connection->Edit([&](ConnectionSettings& settings) {
      settings.Caption = kCaption;
      settings.PeerHost = "127.0.0.1";
      settings.FPort = relay->Port();
    });
    connection->FConnectionID = kConnectionId;
    connection->SetSecretKey(key_);
    connection->LogedIn = true;
    records_.push_back(connection);
    return connection;
  }

  std::filesystem::path Root() const { return temp.Path() / "root"; }
  std::filesystem::path LocalFolder() const { return temp.Path() / "local"; }
  std::string Local() const { return LocalFolder().string() + "/"; }
  QString Text(std::string_view key) const { return guiLanguage->Text(key); }

  // Opens a copy window as the file manager does; its OnCompleteOperation calls are kept.
  QPointer<gui::TfmFTPCopyFile> Open(CopyAction action, std::vector<std::string> items,
                                     std::vector<std::string> param, std::string formUid = {}) {
    gui::CopyWindowRequest request;
    request.connection = NewConnection();
    request.action = action;
    request.items = std::move(items);
    request.param = std::move(param);
    request.ftpFormUid = std::move(formUid);
    request.onCompleteOperation = [this](bool success) { completions.push_back(success); };
    return gui::StartCopyWindow(*context, std::move(request));
  }

  // A download of a big file, held by the relay in the middle of it after the worker has
  // refreshed its progress at least once (it does so at most once a second).
  QPointer<gui::TfmFTPCopyFile> OpenStalledDownload(CopyAction action) {
    temp.Write("root/big.bin", Pattern(kBigFileSize, 7));
    relay->Limit(2 * 1024 * 1024 + 512 * 1024);
    QPointer<gui::TfmFTPCopyFile> window =
        Open(action, {Entry("C:\\big.bin", kBigFileSize, -1)}, {Local(), "C:\\"});
    if (!QTest::qWaitFor([&] { return relay->Holding(); }, kPatienceMs)) return nullptr;
    QTest::qWait(1100);
    relay->Limit(1200 * 1024);
    if (!QTest::qWaitFor([&] { return relay->Holding(); }, kPatienceMs)) return nullptr;
    return window;
  }

  testing::TempFolder temp;
  bool language_started = false;
  std::unique_ptr<gui::GuiLanguage> guiLanguage;
  gui::FeatureWindows windows;
  std::unique_ptr<OptionsStore> options;
  std::unique_ptr<gui::FeatureContext> context;
  std::unique_ptr<GatedRelay> relay;
  std::vector<bool> completions;

 private:
  Language language_{QUORVANE_SOURCE_DIR};
  gui::QtMainThread mainThread_;
  NoConnections lookup_;
  platform::AnsiCodePage codePage_;
  SessionKeyHandle key_ = SessionKey::Generate(SessionCipher::kAes256);
  std::unique_ptr<server::PeerServer> server_;
  std::vector<ConnectionPtr> records_;
};

}  // namespace qrv::test
