// The server peer's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/session/logon_messages.h"
#include "server/fault_plan.h"

namespace qrv::server {

// An address the server listens on besides the first.
struct ListenPoint {
  std::string address;
  std::uint16_t port = 0;  // 0: the port the first address listens on
};

struct ServerOptions {
  std::string listenAddress = "127.0.0.1";
  std::uint16_t listenPort = 5650;
  // Further addresses of repeated --listen options, served alike.
  std::vector<ListenPoint> moreListens;
  bool allowRemote = false;  // listening beyond loopback must be asked for
  std::string password;      // the logon password (never logged)
  // Connections served at once; further ones are closed at once and logged.
  std::size_t maxConnections = 256;
  LogonMethod logonMethod = LogonMethod::kPassword;
  // The Windows accounts the account method accepts, "DOMAIN:user:password" per line; empty:
  // the file the environment's NTLM_USER_FILE names, if any.
  std::string ntlmUserFile;
  int securityLevel = 3;  // 1 and 2: RC4-40 keys; 3: AES-256
  std::int32_t serverVersion = 4120;
  // Answer a logon with the marker 777 and the versions before the status; without it the
  // status comes alone, as older servers answer.
  bool versionMarker = true;
  std::string internalId;  // empty: a fresh one per start
  // Callback mode: the console's callback listener to connect back to (empty: none).
  std::string callbackHost;
  std::uint16_t callbackPort = 0;
  std::string backend = "synthetic";
  std::string fileRoot;     // the folder file-transfer sessions serve; empty: none
  bool posixPaths = false;  // present it as "/" instead of the drive "C:\"
  // What a drag out of the remote screen offers: paths inside the --root folder, in the
  // server's syntax or relative to that folder.
  std::vector<std::string> dndOffer;
  std::string journalPath;    // where requested actions are recorded; empty: nowhere
  std::string upgradeFolder;  // where upgrade sessions store files; empty: upgrades refused
  FaultPlan faults;
  // Screen sessions: the synthetic desktop's size, an answer to the session code that ends
  // the session at once (1 busy, 2 not authorised; 0 none), and a server that goes silent
  // after the negotiation.
  int screenWidth = 1024;
  int screenHeight = 768;
  std::int32_t screenAnswer = 0;
  bool screenStall = false;
  bool screenOverlay = false;  // offer video overlay in the negotiation
  // Console sessions: "synthetic" (fixed answers) or the path of a program run under a
  // pseudo-terminal, and the account of the current-user mode (used when running as root).
  std::string shellProgram = "synthetic";
  std::string shellUser;
};

struct ParsedServerOptions {
  std::optional<ServerOptions> options;  // empty when the program should end at once
  int exitCode = 0;                      // for that case: 0 after --help, 2 on a usage error
  std::string message;                   // usage text or the error
};

ParsedServerOptions ParseServerOptions(const std::vector<std::string>& arguments);

// True for 127.0.0.0/8 and ::1.
bool IsLoopbackAddress(const std::string& address);

}  // namespace qrv::server
