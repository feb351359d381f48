// What the file-transfer benchmarks share: a fresh work folder, and the server peer serving
// a folder's file transfers on loopback to the console "{BENCH}".
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/session/session_codes.h"
#include "core/wire/session_key.h"
#include "server/backend/server_backend.h"
#include "server/filetransfer/ftp_handler.h"
#include "server/peer_server.h"

namespace qrv::bench {

// A folder below the system's temporary folder that no earlier run used (not yet created).
inline std::filesystem::path NewWorkFolder(const std::string& prefix) {
  return std::filesystem::temp_directory_path() /
         (prefix + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()));
}

// Started, listening on 127.0.0.1 on a port of its choosing.
inline std::unique_ptr<server::PeerServer> StartFileServer(const std::filesystem::path& root,
                                                           const SessionKeyHandle& key) {
  server::ServerOptions options;
  options.listenAddress = "127.0.0.1";
  options.listenPort = 0;
  options.fileRoot = root.string();
  auto peer = std::make_unique<server::PeerServer>(options, server::MakeBackend(options));
  peer->Register(static_cast<std::int32_t>(SessionCode::kFileTransfer),
                 std::make_unique<server::FileTransferHandler>());
  peer->Logons().Bind("{BENCH}", key);
  peer->Start();
  return peer;
}

}  // namespace qrv::bench
