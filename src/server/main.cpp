// quorvane-server: a server peer that speaks the console's wire protocol, for tests, the
// demo and benchmarks.
#include <cstdio>
#include <string>
#include <vector>

#include "core/addressbook/uid.h"
#include "core/base/error.h"
#include "core/platform/ntlm_security.h"
#include "core/platform/termination_signal.h"
#include "server/callback_client.h"
#include "server/peer_server.h"
#include "server/server_options.h"
#include "server/session_handlers.h"

// Exit codes are 2 when the backend cannot be made and 1 when the server cannot start listening;
// after a termination request main returns 0.
int main(int argc, char* argv[]) {
  // This is set up before the options are parsed and before any server thread starts; main later
  // blocks in WaitForTerminationRequest.
  qrv::platform::PrepareForTerminationRequest();
  const auto parsed =
      qrv::server::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
  // No options with exit code 0 means the message is the whole answer, printed to stdout as it is;
  // a nonzero code is an error, written to stderr and ended with a newline.
  if (!parsed.options) {
    std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
    if (parsed.exitCode != 0) std::fputc('\n', stderr);
    return parsed.exitCode;
  }
  // Before any thread: the NTLM mechanism reads the file's name from the environment.
  if (!parsed.options->ntlmUserFile.empty()) {
    qrv::platform::UseNtlmUserFile(parsed.options->ntlmUserFile);
  }
  std::unique_ptr<qrv::server::IServerBackend> backend;
  try {
    backend = qrv::server::MakeBackend(*parsed.options);
  } catch (const qrv::Error& error) {
    std::fprintf(stderr, "quorvane-server: %s\n", error.what());
    return 2;
  }
  qrv::server::PeerServer server(*parsed.options, std::move(backend));
  qrv::server::RegisterSessionHandlers(server);
  try {
    server.Start();
  } catch (const qrv::Error& error) {
    std::fprintf(stderr, "quorvane-server: %s\n", error.what());
    return 1;
  }
  for (const auto& [address, port] : server.ListeningOn()) {
    // A colon can only appear in an IPv6 literal, which is bracketed so the port stays separate:
    // address ::1 with port 5900 prints [::1]:5900.
    const bool ipv6 = address.find(':') != std::string::npos;
    std::printf("quorvane-server listening on %s%s%s:%u\n", ipv6 ? "[" : "", address.c_str(),
                ipv6 ? "]" : "", static_cast<unsigned>(port));
  }
  // When stdout is a pipe it is fully buffered, so the listening lines are flushed now, before
  // main blocks for good.
  std::fflush(stdout);
  std::unique_ptr<qrv::server::CallbackClient> callback;
  if (!parsed.options->callbackHost.empty()) {
    // Without a configured internal ID a fresh UID is made, and it is shown in the callback's
    // description lines.
    const std::string internalId =
        parsed.options->internalId.empty() ? qrv::GenerateUID() : parsed.options->internalId;
    callback = std::make_unique<qrv::server::CallbackClient>(
        server, parsed.options->callbackHost, parsed.options->callbackPort, internalId,
        std::vector<std::string>{"quorvane-server", "Internal ID: " + internalId,
                                 "Listening on port " + std::to_string(server.Port())});
    callback->Start();
  }
  qrv::platform::WaitForTerminationRequest();
  // The callback client was given the server, so it is stopped before the server.
  if (callback) callback->Stop();
  server.Stop();
  return 0;
}
